#!/usr/bin/env bash
# What CI checks beyond scripts/test.sh: the committed .clang-format, Release
# builds with GCC and with Clang (warnings are errors; their tests run), the
# Debian package (built, then installed, played and removed in a root of its
# own over this machine's, whose packages stay as they are; needs root), a fuzz
# build that links the door too, and a short run of every fuzz target.
# LOTRIN_JOBS sets the parallel jobs; LOTRIN_FUZZ_SECONDS each fuzz run (20).
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
[ -n "${LOTRIN_DEPS_DONE:-}" ] || "$top/scripts/deps.sh" ci || exit 1
jobs=${LOTRIN_JOBS:-$(nproc)}
test_jobs=${LOTRIN_TEST_JOBS:-$((jobs * 2 > 8 ? jobs * 2 : 8))}
fuzz_seconds=${LOTRIN_FUZZ_SECONDS:-20}
failed=()

step() {
  local name=$1
  shift
  echo "== $name"
  if "$@"; then echo "== $name: ok"; else echo "== $name: FAILED"; failed+=("$name"); fi
}

format() {
  local bad=()
  while IFS= read -r f; do
    clang-format --dry-run -Werror "$top/$f" >/dev/null 2>&1 || bad+=("$f")
  done < <(cd "$top" && git ls-files -- 'src/*' 'tests/*' 'bench/*' | grep -E '\.(cpp|cc|h|hpp)$')
  [ ${#bad[@]} -eq 0 ] && return 0
  echo "not formatted as .clang-format says (clang-format -i them):"
  printf '  %s\n' "${bad[@]}"
  return 1
}

release() {
  local name=$1 cxx=$2
  local dir="$top/build-ci-release-$name"
  cmake -S "$top" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DLOTRIN_WERROR=ON \
    -DCMAKE_CXX_COMPILER="$cxx" >/dev/null &&
    cmake --build "$dir" -j"$jobs" &&
    (cd "$dir" && ctest --output-on-failure -j"$test_jobs" --timeout 300)
}

package() {
  sh "$top/tests/install/package_check.sh" "$top" "$top/build-ci-package" \
    "$top/build-ci-release-gcc/tests/lotrin_install_test"
}

fuzz() {
  local dir="$top/build-ci-fuzz" t
  cmake -S "$top" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DLOTRIN_FUZZ=ON -DLOTRIN_SANITIZE=ON -DLOTRIN_WERROR=ON -DLOTRIN_TESTS=OFF >/dev/null &&
    cmake --build "$dir" -j"$jobs" || return 1
  [ -x "$dir/lotrin" ] || { echo "the fuzz build made no door"; return 1; }
  local targets=()
  for t in "$top"/tests/fuzz/*.cpp; do targets+=("$(basename "$t" .cpp)"); done
  for t in "${targets[@]}"; do
    echo "-- $t, $fuzz_seconds s"
    mkdir -p "$dir/corpus-$t"
    local seeds=()
    [ -d "$top/tests/fuzz/corpus/$t" ] && seeds=("$top/tests/fuzz/corpus/$t")
    # Absolute paths: a target may change its own working directory.
    (cd "$dir" && "./$t" -max_total_time="$fuzz_seconds" -print_final_stats=0 \
      -artifact_prefix="$dir/$t-" "$dir/corpus-$t" "${seeds[@]}" 2>"$dir/$t.log") ||
      { tail -n 40 "$dir/$t.log"; return 1; }
    grep -E '^#[0-9]+.*DONE' "$dir/$t.log" | tail -n 1
  done
}

step "clang-format" format
step "Release build, GCC" release gcc g++
step "Release build, Clang" release clang clang++
step "Debian package" package
step "fuzz build and runs" fuzz
if [ ${#failed[@]} -gt 0 ]; then
  echo "CI checks failed: ${failed[*]}"
  exit 1
fi
echo "CI checks passed"
