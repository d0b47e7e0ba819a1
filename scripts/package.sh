#!/bin/sh
# Builds the Debian package lotrin_<version>_<arch>.deb with the distribution's
# compiler and linker flags (dpkg-buildflags): the door and its art under
# /usr, the files the door changes in /var/lib/lotrin. Prints the package's
# path last. Needs cmake, g++, dpkg-dev and file (scripts/deps.sh package).
#   scripts/package.sh [BUILD_DIR [CMAKE_ARGS...]]   (default: build-deb here)
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$top/build-deb}
[ $# -eq 0 ] || shift
cd "$top"
cmake -S "$top" -B "$dir" -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
  -DLOTRIN_STATE_DIR=/var/lib/lotrin -DLOTRIN_TESTS=OFF -DLOTRIN_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" "$@" >/dev/null
cmake --build "$dir" -j"${LOTRIN_JOBS:-$(nproc)}"
rm -f "$dir"/lotrin_*.deb
(cd "$dir" && cpack -G DEB >/dev/null)
ls "$dir"/lotrin_*.deb
