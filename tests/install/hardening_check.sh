#!/bin/sh
# The hardening Debian builds with, read back from the door's ELF headers:
# a position-independent executable, full RELRO (a GNU_RELRO segment, and
# BIND_NOW so the GOT is read-only from the start) and the stack protector
# in the door; fortified libc calls in a probe built with the same flags.
#   hardening_check.sh DOOR PROBE
set -u
door=$1
probe=$2
fail=0
check() {
  if eval "$2"; then echo "ok: $1"; else echo "FAIL: $1"; fail=1; fi
}
check "position-independent executable" \
  "readelf -h '$door' | grep -Eq 'Type:[[:space:]]+DYN'"
check "GNU_RELRO segment" "readelf -lW '$door' | grep -q GNU_RELRO"
check "bound at start (BIND_NOW)" \
  "readelf -dW '$door' | grep -Eq '\\(BIND_NOW\\)|\\(FLAGS_1\\).*NOW|\\(FLAGS\\).*BIND_NOW'"
check "stack protector (__stack_chk_fail)" "readelf --dyn-syms -W '$door' | grep -q __stack_chk_fail"
check "fortified libc calls (__memcpy_chk)" "readelf --dyn-syms -W '$probe' | grep -q __memcpy_chk@"
exit $fail
