#!/usr/bin/env bash
# Configures the build of each configure preset of CMakePresets.json whose packages are
# present (tools/install-deps.sh --check of its groups), each in its own directory, so that
# a preset that no longer configures is found. Extra arguments go to each cmake call.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top" || exit 2

# The package groups a preset's build needs.
groups_of() {
  case "$1" in
    fuzz) echo viewer fuzz ;;
    bench) echo viewer bench ;;
    *) echo viewer tests ;;
  esac
}

presets=$(cmake --list-presets=configure | sed -n 's/^ *"\([^"]*\)".*/\1/p')
[ -n "$presets" ] || { echo "configure-presets.sh: cmake lists no presets" >&2; exit 2; }
faults=0
for preset in $presets; do
  # shellcheck disable=SC2046
  if ! ./tools/install-deps.sh --check $(groups_of "$preset") >/dev/null; then
    echo "preset $preset: skipped, its packages are missing (tools/install-deps.sh --check $(groups_of "$preset"))"
    continue
  fi
  if log=$(cmake --preset "$preset" "$@" 2>&1); then
    echo "preset $preset: configured"
  else
    echo "$log"
    echo "preset $preset: FAILED to configure"
    faults=1
  fi
done
exit $faults
