#!/usr/bin/env bash
# Builds the door and plays it at once in this terminal, in local mode, on
# the sample drop files: a scratch node directory is made from samples/node.
# --form ra200|ra110|qbbs275|qbbs276 takes the EXITINFO.BBS of that BBS's
# form instead, to see the door convert it and hand it back. Extra arguments
# replace the default command line "2 60 20 /B".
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
form=ra200
if [ "${1:-}" = "--form" ]; then
  form=${2:-}
  shift 2 || true
fi
case "$form" in
  ra200) sample=node ;;
  ra110 | qbbs275 | qbbs276) sample=$form ;;
  *)
    echo "play.sh: --form takes ra200, ra110, qbbs275 or qbbs276" >&2
    exit 2
    ;;
esac
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" -j"$(nproc)" --target lotrin >/dev/null
node="$top/node"
rm -rf "$node"
mkdir "$node"
cp "$top/samples/$sample"/* "$node/"
args=("$@")
[ ${#args[@]} -gt 0 ] || args=(2 60 20 /B)
cd "$node"
set +e
"$top/build/lotrin" "${args[@]}"
rc=$?
set -e
echo
echo "Lotrin ended with exit code $rc. The drop files are in $node"
if [ "$sample" != node ]; then
  if cmp -s "$top/samples/$sample/EXITINFO.BBS" "$node/EXITINFO.BBS"; then
    echo "EXITINFO.BBS is the $form record the BBS wrote, byte for byte."
  else
    echo "EXITINFO.BBS is back in the $form form ($(stat -c %s "$node/EXITINFO.BBS") bytes);" \
      "bytes that differ from the BBS's (offset from 1, the BBS's byte, the new byte; in octal):"
    cmp -l "$top/samples/$sample/EXITINFO.BBS" "$node/EXITINFO.BBS" | head -n 8 || true
  fi
fi
