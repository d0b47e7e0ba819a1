#!/bin/sh
# The man pages as `cmake --install` puts them: groff -ww finds nothing to
# warn about, and man shows each page from its file and from the prefix.
#   man_check.sh CMAKE BUILD_DIR
set -u
cmake=$1
build=$2
prefix=$(mktemp -d "${TMPDIR:-/tmp}/lotrin-man.XXXXXX") || exit 1
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix" >/dev/null || { echo "FAIL: cmake --install"; exit 1; }
fail=0
for page in man6/lotrin.6 man6/lotrin-scores.6 man8/lotrin-door.8 man1/lotrin-spy.1; do
  file=$prefix/share/man/$page
  if [ ! -f "$file" ]; then
    echo "FAIL: $page is not installed"
    fail=1
    continue
  fi
  warnings=$(groff -ww -z -man -Tutf8 "$file" 2>&1)
  if [ -n "$warnings" ]; then
    echo "FAIL: groff -ww warns about $page:"
    printf '%s\n' "$warnings"
    fail=1
  fi
  out=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings=w -l "$file" 2>"$prefix/err") || fail=1
  if [ -s "$prefix/err" ]; then
    echo "FAIL: man -l $page:"
    cat "$prefix/err"
    fail=1
  fi
  name=$(basename "$page" | sed 's/\.[0-9]$//')
  case $out in
    *NAME*"$name"*SYNOPSIS*DESCRIPTION*) echo "ok: $page" ;;
    *) echo "FAIL: man -l $page does not show NAME, SYNOPSIS and DESCRIPTION"; fail=1 ;;
  esac
  section=${page%%/*}
  section=${section#man}
  MANWIDTH=80 man -M "$prefix/share/man" "$section" "$name" >/dev/null 2>&1 ||
    { echo "FAIL: man -M PREFIX/share/man $section $name"; fail=1; }
done
exit $fail
