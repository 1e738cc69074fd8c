#!/usr/bin/env bash
# The soak run of `make soak`: the viewer of BUILD_DIR (default: build) in the headless host
# through 100,000 scripted keys, RUNS times (1 unless set), with memory, descriptors and
# temporary files checked (bench/soak.py); then a session of VALGRIND_KEYS keys (5000
# unless set, 0 for none) under valgrind's memcheck where valgrind is installed; then the
# hostile-pack tests at their full sizes (ZARNE_HOSTILE_FULL=1) where BUILD_DIR has them,
# unless SOAK_HOSTILE=0. Further arguments go to soak.py. Exit status 0 when all passed.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-build}")
[ $# -gt 0 ] && shift
binary="$build/main/zarneview"
if [ ! -x "$binary" ]; then
  echo "soak.sh: no zarneview in $build/main (run make build first)" >&2
  exit 2
fi
status=0
echo "== soak: $binary"
python3 "$here/soak.py" --binary "$binary" --runs "${RUNS:-1}" \
  --valgrind-keys "${VALGRIND_KEYS:-5000}" "$@" || status=1

hostile="$build/tests/hostile/hostile_pack_test"
if [ "${SOAK_HOSTILE:-1}" = 0 ]; then
  echo "== hostile packs at full size: skipped (SOAK_HOSTILE=0)"
elif [ ! -x "$hostile" ]; then
  echo "== hostile packs at full size: skipped (no tests/hostile/hostile_pack_test in $build)"
else
  echo "== hostile packs at full size: $hostile"
  start=$(date +%s)
  ZARNE_HOSTILE_FULL=1 "$hostile" || status=1
  echo "hostile packs at full size: $(( $(date +%s) - start )) s"
fi
exit $status
