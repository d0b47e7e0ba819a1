#!/usr/bin/env bash
# Builds the door and plays it at once in this terminal, in local mode, on
# the sample drop files: a scratch node directory is made from samples/node.
# Extra arguments replace the default command line "2 60 20 /B".
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
[ -n "${LOTRIN_DEPS_DONE:-}" ] || "$top/scripts/deps.sh" play
# Run as root in a tree another user owns: go on as that user, so that
# nothing is written there as root.
owner=$(stat -c %u "$top")
if [ "$(id -u)" -eq 0 ] && [ "$owner" -ne 0 ]; then
  exec setpriv --reuid="$owner" --regid="$(stat -c %g "$top")" --clear-groups \
    env LOTRIN_DEPS_DONE=1 "$top/scripts/play.sh" "$@"
fi
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" -j"$(nproc)" --target lotrin >/dev/null
node="$top/node"
rm -rf "$node"
mkdir "$node"
cp "$top"/samples/node/* "$node/"
args=("$@")
[ ${#args[@]} -gt 0 ] || args=(2 60 20 /B)
cd "$node"
set +e
"$top/build/lotrin" "${args[@]}"
rc=$?
set -e
echo
echo "Lotrin ended with exit code $rc. The drop files are in $node"
