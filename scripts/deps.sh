#!/usr/bin/env bash
# Installs what the door's build and tests need on a Debian machine.
set -euo pipefail
need=()
for pkg in cmake g++ make pkg-config libgtest-dev libvterm-dev faketime libfaketime strace; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq "${need[@]}"
fi
