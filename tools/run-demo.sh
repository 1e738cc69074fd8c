#!/usr/bin/env bash
# Copies the demo pack to a scratch directory and starts the viewer there, so that its
# temporary files never land in the repository.
set -uo pipefail
binary=$(realpath "$1")
shift
top=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/zarneview-demo.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
if [ -d "$top/demo/pack" ]; then
  cp -r "$top/demo/pack/." "$scratch/"
fi
cd "$scratch"
"$binary" "$@"
