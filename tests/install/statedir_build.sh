#!/bin/sh
# A build that keeps the files the door changes apart from the program
# (-DLOTRIN_STATE_DIR, as the Debian package is built): its door and
# wrapper play a game and every file they change is in that directory, the
# build's own directory stays as it was (StateApart in statedir_test.cpp).
#   statedir_build.sh CMAKE SOURCE_DIR CXX INSTALL_TEST
set -u
cmake=$1
src=$2
cxx=$3
install_test=$4
work=$(mktemp -d "${TMPDIR:-/tmp}/lotrin-statedir.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
state=$work/state
mkdir "$state" || exit 1
if ! "$cmake" -S "$src" -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER="$cxx" \
  -DLOTRIN_STATE_DIR="$state" -DLOTRIN_TESTS=OFF -DLOTRIN_BENCH=OFF >"$work/configure.log" 2>&1; then
  echo "FAIL: configuring with LOTRIN_STATE_DIR=$state"
  cat "$work/configure.log"
  exit 1
fi
"$cmake" --build "$work/build" --target lotrin -j2 >"$work/build.log" 2>&1 ||
  { echo "FAIL: building the door"; tail -n 40 "$work/build.log"; exit 1; }
LOTRIN_APART_WRAPPER=$work/build/lotrin-door LOTRIN_APART_DOOR_DIR=$work/build \
  LOTRIN_APART_STATE_DIR=$state "$install_test" --gtest_filter='StateApart.*' >"$work/game.log" 2>&1
rc=$?
if [ $rc -ne 0 ] || ! grep -q '^\[  PASSED  \] 1 test' "$work/game.log" ||
  grep -q '^\[  SKIPPED' "$work/game.log"; then
  cat "$work/game.log"
  echo "FAIL: the game of the door built with LOTRIN_STATE_DIR"
  exit 1
fi
echo "ok: a door built with LOTRIN_STATE_DIR keeps every file it changes there"
