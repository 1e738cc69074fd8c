#!/usr/bin/env bash
# Idle CPU of the viewer's window host while the news line scrolls, against the least an
# SDL program can do for the same picture: bench_window_band, which updates only the news
# line's 720x16 band at the news line's rate (one step per 3500 keyboard polls, 35 ms).
# Both run on a private Xvfb (1024x768x24, no window manager), one at a time, interleaved:
# each round runs every zarneview given and then the band program (A B A B ...). A
# zarneview runs in its own copy of a generated pack and is measured after its start-up
# (the flash and fade); the band program after a second.
#
# Usage: window_idle_cpu.sh BUILD_DIR [ROUNDS] [SECONDS] [ZARNEVIEW...]
# ZARNEVIEW defaults to BUILD_DIR/main/zarneview; naming several (another build's binary,
# main's) compares them in the same rounds. SCALE (default 1) is the window's --scale.
# Prints one line per run, "window_idle/<name> <client cpu %> <X server cpu %>" (% of one
# core, from /proc/PID/task/*/schedstat; all threads, the GL driver's too), then per
# contender the median over the rounds and the ratio to the band program: of the medians,
# and the median (min-max) of the rounds' ratios; and the band program's step as it
# counted its pictures (the viewer's, 35 ms of polls after each picture, came to 38-40 ms
# a picture on Xvfb).
set -euo pipefail
build=$(realpath "$1")
rounds=${2:-5}
seconds=${3:-10}
shift $(($# < 3 ? $# : 3))
binaries=()
for binary in "${@:-$build/main/zarneview}"; do binaries+=("$(realpath "$binary")"); done
band="$build/bench/bench_window_band"
make_pack="$build/bench/bench_make_pack"
scale=${SCALE:-1}
for tool in "${binaries[@]}" "$band" "$make_pack"; do
  [ -x "$tool" ] || { echo "window_idle_cpu.sh: $tool is missing" >&2; exit 2; }
done
command -v Xvfb >/dev/null || { echo "window_idle_cpu.sh: Xvfb is missing" >&2; exit 2; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/zarne-window-idle.XXXXXX")
xvfb_pid=""
client_pid=""
cleanup() {
  [ -n "$client_pid" ] && kill "$client_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
results="$scratch/results.txt"

# A display of our own: Xvfb picks a free number and writes it to the pipe.
exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -screen 0 1024x768x24 -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
xvfb_pid=$!
read -r -t 10 -u "$display_fd" display_number ||
  { echo "window_idle_cpu.sh: Xvfb did not start" >&2; cat "$scratch/xvfb.log" >&2; exit 2; }
export DISPLAY=":$display_number"
unset WAYLAND_DISPLAY SDL_VIDEODRIVER

cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {print s + 0}'; }

# measure NAME DIR WARMUP COMMAND...: starts COMMAND in DIR, waits WARMUP seconds,
# measures it and the X server over $seconds, stops it; adds the run's line to $results
# and prints it.
measure() {
  local name=$1 dir=$2 warmup=$3
  shift 3
  (cd "$dir" && exec "$@") >"$scratch/out.txt" 2>&1 &
  client_pid=$!
  sleep "$warmup"
  if [ ! -d /proc/"$client_pid" ]; then
    echo "window_idle_cpu.sh: $name ended early: $(cat "$scratch/out.txt")" >&2
    exit 1
  fi
  local client_start server_start wall_start wall_end client_ns server_ns
  client_start=$(cpu_ns "$client_pid")
  server_start=$(cpu_ns "$xvfb_pid")
  wall_start=$(date +%s%N)
  sleep "$seconds"
  client_ns=$(( $(cpu_ns "$client_pid") - client_start ))
  server_ns=$(( $(cpu_ns "$xvfb_pid") - server_start ))
  wall_end=$(date +%s%N)
  kill "$client_pid" 2>/dev/null || true
  wait "$client_pid" 2>/dev/null || true
  client_pid=""
  # The band program's own count of its pictures: its step, for the record.
  if [ "$name" = band ]; then
    awk '/presents in/ {printf "%.1f\n", $4 / $1}' "$scratch/out.txt" >>"$scratch/steps.txt"
  fi
  awk -v n="$name" -v c="$client_ns" -v s="$server_ns" -v wall="$((wall_end - wall_start))" \
      'BEGIN {printf "window_idle/%s %.4f %.4f\n", n, 100 * c / wall, 100 * s / wall}' |
    tee -a "$results"
}

names=(zarneview)
for ((i = 2; i <= ${#binaries[@]}; ++i)); do names+=("zarneview_$i"); done
for round in $(seq 1 "$rounds"); do
  for i in "${!binaries[@]}"; do
    pack="$scratch/pack-$round-$i"
    mkdir -p "$pack"
    "$make_pack" "$pack" scrolling
    measure "${names[$i]}" "$pack" 3 "${binaries[$i]}" --window --scale "$scale"
    rm -rf "$pack"
  done
  measure band "$scratch" 1 "$band" --scale "$scale"
done

for i in "${!binaries[@]}"; do echo "${names[$i]}: ${binaries[$i]}"; done
python3 - "$results" "$scratch/steps.txt" "${names[@]}" <<'EOF'
import statistics, sys
path, steps_path, names = sys.argv[1], sys.argv[2], sys.argv[3:]
runs = {}
for line in open(path):
    name, client, server = line.split()
    runs.setdefault(name.split("/", 1)[1], []).append((float(client), float(server)))
band = runs["band"]
def median(values): return statistics.median(values)
steps = [float(line) for line in open(steps_path) if line.strip()]
print(f"band (reference): client {median([c for c, _ in band]):.3f}%, "
      f"X server {median([s for _, s in band]):.3f}%, "
      f"a picture every {median(steps) if steps else float('nan'):.1f} ms")
for name in names:
    own = runs[name]
    ratios = [a[0] / b[0] for a, b in zip(own, band) if b[0] > 0]
    client = median([c for c, _ in own])
    print(f"{name}: client {client:.3f}%, X server {median([s for _, s in own]):.3f}%, "
          f"x{client / median([c for c, _ in band]):.2f} of band (medians); "
          f"rounds x{median(ratios):.2f} ({min(ratios):.2f}-{max(ratios):.2f})")
EOF
