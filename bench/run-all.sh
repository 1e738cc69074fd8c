#!/usr/bin/env bash
# Runs every benchmark of bench/ from BUILD_DIR (median of REPETITIONS runs, 5 unless
# set) and the idle CPU scripts, then prints one table. Results stay in BUILD_DIR/bench-out.
set -uo pipefail
build=$(realpath "${1:?usage: run-all.sh BUILD_DIR}")
here=$(cd "$(dirname "$0")" && pwd)
repetitions=${REPETITIONS:-5}
out="$build/bench-out"
rm -rf "$out"
mkdir -p "$out"
status=0
for program in bench_console bench_frame bench_pixels bench_file_list bench_transcode bench_session \
    bench_views bench_pack_drive bench_art_decode; do
  echo "== $program"
  if ! "$build/bench/$program" --benchmark_repetitions="$repetitions" \
      --benchmark_report_aggregates_only=true \
      --benchmark_out="$out/$program.json" --benchmark_out_format=json; then
    echo "run-all.sh: $program failed" >&2
    status=1
  fi
done
echo "== idle CPU (tmux, 4 cases of ${IDLE_SECONDS:-10} s, $repetitions runs each)"
if ! "$here/idle_cpu.sh" "$build" "$repetitions" "${IDLE_SECONDS:-10}" | tee "$out/idle.txt"; then
  echo "run-all.sh: idle_cpu.sh failed" >&2
  status=1
fi
if [ -x "$build/bench/bench_window_band" ] && command -v Xvfb >/dev/null; then
  echo "== window idle CPU (Xvfb, news scrolling, ${IDLE_SECONDS:-10} s, $repetitions rounds)"
  if ! "$here/window_idle_cpu.sh" "$build" "$repetitions" "${IDLE_SECONDS:-10}" |
      tee "$out/window_idle.txt"; then
    echo "run-all.sh: window_idle_cpu.sh failed" >&2
    status=1
  fi
fi
echo "== PNG bytes per pixel against ansilove"
if command -v ansilove >/dev/null; then
  if ! python3 "$here/png_size.py" "$build/main/zarneview" "$here/../demo/pack" \
      "${ZARNE_ART_CORPUS:-$here/../../shared/art-corpus}" > "$out/png_size.txt"; then
    echo "run-all.sh: png_size.py failed" >&2
    status=1
  fi
else
  echo "run-all.sh: no ansilove (tools/install-deps.sh bench installs it); PNG sizes left out"
fi
echo "== PNG time against ansilove (${PNG_TIME_RUNS:-5} rounds a file, interleaved)"
if command -v ansilove >/dev/null; then
  if ! python3 "$here/png_time.py" "$build/main/zarneview" \
      "${ZARNE_ART_CORPUS:-$here/../../shared/art-corpus}" "${PNG_TIME_RUNS:-5}" \
      > "$out/png_time.txt"; then
    echo "run-all.sh: png_time.py failed" >&2
    status=1
  fi
else
  echo "run-all.sh: no ansilove (tools/install-deps.sh bench installs it); PNG times left out"
fi
echo "== --thumbnail 256 of the corpus's largest file and of a 1 GiB sparse file (${THUMBNAIL_RUNS:-11} rounds, interleaved with --show)"
if ! python3 "$here/thumbnail_time.py" "$build/main/zarneview" \
    "${ZARNE_ART_CORPUS:-$here/../../shared/art-corpus}" "${THUMBNAIL_RUNS:-11}" \
    > "$out/thumbnail_time.txt"; then
  echo "run-all.sh: thumbnail_time.py failed" >&2
  status=1
fi
echo "== start-up (${STARTUP_RUNS:-200} runs each, interleaved)"
if ! python3 "$here/startup.py" "$build/main/zarneview" "$build/bench/bench_empty_program" \
    "${STARTUP_RUNS:-200}" "$here/../demo/pack" > "$out/startup.txt"; then
  echo "run-all.sh: startup.py failed" >&2
  status=1
fi
echo "== Ctrl-C during archive work (${BREAK_RUNS:-5} rounds, interleaved)"
if ! python3 "$here/break_latency.py" "$build/main/zarneview" "$here/../demo/pack" \
    "${BREAK_RUNS:-5}" > "$out/break.txt"; then
  echo "run-all.sh: break_latency.py failed" >&2
  status=1
fi
tail -n 4 "$out/break.txt"
echo "== Ctrl-C while the program waits on the clock (${WAIT_BREAK_RUNS:-5} rounds, interleaved)"
if ! python3 "$here/wait_break_latency.py" "$build/main/zarneview" "$here/../demo/pack" \
    "${WAIT_BREAK_RUNS:-5}" > "$out/wait_break.txt"; then
  echo "run-all.sh: wait_break_latency.py failed" >&2
  status=1
fi
tail -n 5 "$out/wait_break.txt"
echo "== made pack start (${MADE_PACK_RUNS:-30} runs each, interleaved)"
if ! python3 "$here/made_pack_startup.py" "$build/main/zarneview" \
    "$build/tools/zarnepack/zarnepack" "${MADE_PACK_RUNS:-30}" > "$out/made_pack.txt"; then
  echo "run-all.sh: made_pack_startup.py failed" >&2
  status=1
fi
echo "== a pack of ${LARGE_PACK_FILES:-100000} files, directory and ZIP (${LARGE_PACK_RUNS:-20} runs each, interleaved; memory also at 1,000,000 unless MILLION=0)"
if ! python3 "$here/large_pack_startup.py" "$build/main/zarneview" "$build/bench/bench_make_pack" \
    "${LARGE_PACK_RUNS:-20}" "${LARGE_PACK_FILES:-100000}" > "$out/large_pack.txt"; then
  echo "run-all.sh: large_pack_startup.py failed" >&2
  status=1
fi
echo
python3 "$here/report.py" "$out" | tee "$out/table.txt"
exit $status
