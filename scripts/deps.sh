#!/usr/bin/env bash
# Installs what a Debian machine needs for the door, with apt-get; packages
# already there are left alone, so it can run any number of times.
#   scripts/deps.sh play   build and play the door: a compiler and CMake
#   scripts/deps.sh test   also the tests (the default)
#   scripts/deps.sh package  build the Debian package (scripts/package.sh)
#   scripts/deps.sh ci     also what CI checks: clang, libFuzzer, clang-format, and
#                          the package
set -euo pipefail
play=(cmake g++ make)
test=(pkg-config libgtest-dev libvterm-dev faketime libfaketime strace socat inetutils-telnet
  man-db groff-base util-linux binutils
  python3-jsonschema  # the scoreboard's JSON against its schema
  libnspr4 libarchive13 libsqlite3-0 libssl3 zlib1g)  # what the Synchronet runtime for the tests links
package=(dpkg-dev file adduser passwd
  util-linux mount)  # the package check's root of its own: unshare, findmnt, mount
ci=(clang libclang-rt-dev clang-format)
case "${1:-test}" in
  play) want=("${play[@]}") ;;
  test) want=("${play[@]}" "${test[@]}") ;;
  package) want=("${play[@]}" "${package[@]}") ;;
  ci) want=("${play[@]}" "${test[@]}" "${package[@]}" "${ci[@]}") ;;
  *) echo "usage: $0 [play|test|package|ci]" >&2; exit 2 ;;
esac
need=()
for pkg in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq "${need[@]}"
fi
