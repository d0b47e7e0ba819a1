#!/bin/sh
# Each library of src/ sees the headers of its own floor and of the floors
# below it, and no others: a source compiled with a library's include
# directories includes a header of every folder of src/, one at a time, and
# that compiles exactly when the folder is on the library's floor or below.
#   floors_check.sh SOURCE_DIR CXX LIBRARY=DIR[:DIR...] ...
set -u
src=$1
cxx=$2
shift 2
# The map of the house, top down: game > bbslink > console > door >
# platform > common, and exitinfo (the records alone) under bbslink on
# common.
sees() {
  case $1 in
    common) echo "common" ;;
    platform) echo "platform common" ;;
    exitinfo) echo "exitinfo common" ;;
    door) echo "door platform common" ;;
    console) echo "console door platform common" ;;
    bbslink) echo "bbslink console door exitinfo platform common" ;;
    game) echo "game bbslink console door exitinfo platform common" ;;
    *) return 1 ;;
  esac
}
work=$(mktemp -d "${TMPDIR:-/tmp}/lotrin-floors.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
folders="common platform exitinfo door console bbslink game"
failed=0
for arg in "$@"; do
  lib=${arg%%=*}
  dirs=${arg#*=}
  allowed=$(sees "$lib") || { echo "FAIL: $lib is not on the map"; failed=1; continue; }
  flags=
  old_ifs=$IFS
  IFS=:
  for d in $dirs; do flags="$flags -I$d"; done
  IFS=$old_ifs
  for folder in $folders; do
    header=$(cd "$src/src" && ls "$folder"/*.h | head -n 1)
    printf '#include "%s"\n' "$header" >"$work/probe.cpp"
    # shellcheck disable=SC2086
    if "$cxx" -std=c++20 -fsyntax-only $flags "$work/probe.cpp" >"$work/out.log" 2>&1; then
      compiled=yes
    else
      compiled=no
    fi
    case " $allowed " in
      *" $folder "*) expected=yes ;;
      *) expected=no ;;
    esac
    if [ "$compiled" != "$expected" ]; then
      failed=1
      if [ "$expected" = yes ]; then
        echo "FAIL: $lib cannot include $header, a header of its own floor or below:"
        head -n 5 "$work/out.log"
      else
        echo "FAIL: $lib includes $header, a header of a floor above it or beside it"
      fi
    fi
  done
  echo "$lib sees: $allowed"
done
[ $failed -eq 0 ] || exit 1
echo "ok: every library includes its own floor and the floors below it, and nothing else"
