#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, when they are missing.
# `install-deps.sh bench` adds what the benchmarks need.
set -euo pipefail
packages=(cmake g++ make libgtest-dev libgmock-dev python3 tmux
          libpng-dev zlib1g-dev libarchive-dev console-data
          libsdl2-dev xvfb xauth libx11-dev libxtst-dev openbox
          clang libclang-rt-14-dev)
if [ "${1:-}" = bench ]; then
  packages+=(libbenchmark-dev libvterm-dev pkg-config)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
"${sudo_cmd[@]}" apt-get update -qq
# sudo resets the environment, so the front end is set on its far side (console-data asks
# about the keymap otherwise).
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
