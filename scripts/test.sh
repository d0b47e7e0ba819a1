#!/usr/bin/env bash
# Builds the door and every test, then runs the suite twice: a plain build,
# and one with AddressSanitizer and UndefinedBehaviorSanitizer. Warnings are
# errors here. LOTRIN_JOBS sets the parallel build jobs (default: all
# cores); LOTRIN_TEST_JOBS the tests run at once (default: twice the cores,
# at least 8: the tests mostly wait for the door, not for a core).
# LOTRIN_SBBS (a Synchronet runtime for the tests under a real BBS) reaches
# the tests as it is, also after the change of user below.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
[ -n "${LOTRIN_DEPS_DONE:-}" ] || "$top/scripts/deps.sh" test
owner=$(stat -c %u "$top")
if [ "$(id -u)" -eq 0 ] && [ "$owner" -ne 0 ]; then
  exec setpriv --reuid="$owner" --regid="$(stat -c %g "$top")" --clear-groups \
    env LOTRIN_DEPS_DONE=1 "$top/scripts/test.sh" "$@"
fi
jobs=${LOTRIN_JOBS:-$(nproc)}
test_jobs=${LOTRIN_TEST_JOBS:-$((jobs * 2 > 8 ? jobs * 2 : 8))}
for variant in plain sanitize; do
  dir="$top/build-test-$variant"
  flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DLOTRIN_WERROR=ON)
  [ "$variant" = sanitize ] && flags+=(-DLOTRIN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
  echo "== $variant build"
  cmake -S "$top" -B "$dir" "${flags[@]}" >/dev/null
  cmake --build "$dir" -j"$jobs"
  echo "== $variant tests"
  (cd "$dir" && ctest --output-on-failure -j"$test_jobs" --timeout 300)
done
