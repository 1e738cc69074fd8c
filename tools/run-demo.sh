#!/usr/bin/env bash
# `make demo`: builds the viewer quietly (one progress line; the build's output is kept in
# BUILD/demo-build.log and shown only when the build fails), copies the demo pack to a
# scratch directory and starts the viewer there, so that its temporary files never land in
# the repository. The viewer's exit code is said in a sentence at the end; the demo itself
# ends with 0 however the viewer ended, so that make reports no error of its own for it.
#
#   run-demo.sh BUILD_DIR [ARGUMENT...]      (JOBS and CMAKE_FLAGS from the environment)
set -uo pipefail
build=${1:?build directory}
shift
top=$(cd "$(dirname "$0")/.." && pwd)
log=$build/demo-build.log
mkdir -p "$build"

# The percentages of the build's "[ 45%]" lines on one line of the terminal.
progress() {
  local line shown=""
  while IFS= read -r line; do
    if [[ $line =~ ^\[\ *([0-9]+)%\] ]] && [ "${BASH_REMATCH[1]}" != "$shown" ]; then
      shown=${BASH_REMATCH[1]}
      [ -t 1 ] && printf '\rbuilding zarneview: %3s%%' "$shown"
    fi
  done
  [ -t 1 ] && printf '\r\033[K'
  return 0
}

[ -t 1 ] || echo "building zarneview (the output goes to $log)"
# CMAKE_FLAGS holds several words on purpose.
# shellcheck disable=SC2086
{ cmake -S "$top" --preset default -B "$build" ${CMAKE_FLAGS:-} &&
    cmake --build "$build" --target zarneview -j "${JOBS:-2}"; } 2>&1 | tee "$log" | progress
status=${PIPESTATUS[0]}
if [ "$status" -ne 0 ]; then
  tail -n 40 "$log" >&2
  echo "make demo: the build failed (the whole output is in $log)" >&2
  exit "$status"
fi

binary=$(realpath "$build/main/zarneview")
scratch=$(mktemp -d "${TMPDIR:-/tmp}/zarneview-demo.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
if [ -d "$top/demo/pack" ]; then
  cp -r "$top/demo/pack/." "$scratch/"
fi
(cd "$scratch" && "$binary" "$@")
code=$?
case $code in
  0) meaning="a normal end" ;;
  1 | 2) meaning="a missing or damaged data file" ;;
  3) meaning="a run-time error" ;;
  255) meaning="Ctrl-Break" ;;
  *) if [ "$code" -gt 128 ]; then meaning="signal $((code - 128))"; else meaning="an error"; fi ;;
esac
echo "The viewer ended with exit code $code ($meaning)."
exit 0
