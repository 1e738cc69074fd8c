#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, when they are missing.
# `install-deps.sh bench` adds what the benchmarks need.
set -euo pipefail
packages=(cmake g++ make libgtest-dev libgmock-dev python3 tmux)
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
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
