#!/bin/sh
# The door builds and installs with a compiler and CMake alone: with
# GoogleTest and pkg-config out of reach, configuring says in one line that
# the tests are skipped, and the door is built, installed and started.
#   minimal_build.sh CMAKE SOURCE_DIR CXX
set -u
cmake=$1
src=$2
cxx=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/lotrin-minimal.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
if ! "$cmake" -S "$src" -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON \
  >"$work/configure.log" 2>&1; then
  echo "FAIL: configuring without the test libraries"
  cat "$work/configure.log"
  exit 1
fi
notice=$(grep -c "Tests skipped" "$work/configure.log")
[ "$notice" -eq 1 ] || { echo "FAIL: expected one notice that the tests are skipped"; cat "$work/configure.log"; exit 1; }
grep "Tests skipped" "$work/configure.log"
"$cmake" --build "$work/build" --target lotrin lotrin-scores lotrin-spy -j2 >"$work/build.log" 2>&1 ||
  { echo "FAIL: building the door"; tail -n 40 "$work/build.log"; exit 1; }
"$cmake" --install "$work/build" --prefix "$work/prefix" >"$work/install.log" 2>&1 ||
  { echo "FAIL: installing"; cat "$work/install.log"; exit 1; }
mkdir "$work/node"
out=$(cd "$work/node" && "$work/prefix/libexec/lotrin/lotrin" 2>&1 </dev/null)
rc=$?
case $out in
  *Usage:*) ;;
  *) echo "FAIL: the installed door shows no usage text:"; printf '%s\n' "$out"; exit 1 ;;
esac
[ $rc -eq 0 ] || { echo "FAIL: the usage text ends with exit code $rc, not 0"; exit 1; }
echo "ok: built, installed and started without GoogleTest and libvterm"
