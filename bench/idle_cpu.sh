#!/usr/bin/env bash
# Idle CPU of the viewer in the terminal host: RUNS copies of each case run at once under
# a private tmux server in 80x25 windows, each in its own copy of a generated pack, and
# their CPU time over SECONDS is read from /proc. Cases: the browser with its news line
# scrolling, a file display's end prompt, the browser with an empty news text, and a look
# back (PgUp) at a display's end prompt, where the program is held and nothing changes.
# Then the picture displays at scale 2: the browser with its news scrolling, in sixel and
# in kitty graphics, on a stand-in terminal (pixel_terminal.py) that answers the probe and
# drops the pictures: what is measured is the viewer's own work.
#
# Usage: idle_cpu.sh BUILD_DIR [RUNS] [SECONDS]
# IDLE_CASES, if set, names the cases to run (e.g. "kitty_news_scale2"), else all run.
# Prints one line per run: "idle/<case> <cpu %> <utime+stime %>", where cpu % comes from
# /proc/PID/schedstat (nanoseconds) and utime+stime % from /proc/PID/stat (clock ticks,
# 10 ms each: too coarse to tell 0.05% from 0.1% over 10 s, so both are shown).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "$1")
runs=${2:-5}
seconds=${3:-10}
binary="$build/main/zarneview"
make_pack="$build/bench/bench_make_pack"
for tool in "$binary" "$make_pack"; do
  [ -x "$tool" ] || { echo "idle_cpu.sh: $tool is missing" >&2; exit 2; }
done
command -v tmux >/dev/null || { echo "idle_cpu.sh: tmux is missing" >&2; exit 2; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/zarne-idle.XXXXXX")
socket="zarne-idle-$$"
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
ticks_per_second=$(getconf CLK_TCK)

# CPU nanoseconds of all the process's threads, and its utime+stime in clock ticks.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {print s + 0}'; }
cpu_ticks() { awk '{print $14 + $15}' /proc/"$1"/stat 2>/dev/null || echo 0; }

# run_case NAME NEWS KEYS [LATER_KEYS]: starts the runs, types KEYS (if any) once they
# show the browser and LATER_KEYS once the display has run, measures, and stops them.
run_case() {
  local name=$1 news=$2 keys=$3 later_keys=${4:-}
  local pids=() sessions=()
  for i in $(seq 1 "$runs"); do
    local pack="$scratch/$name-$i" session="$name-$i"
    mkdir -p "$pack"
    "$make_pack" "$pack" "$news"
    tmux -L "$socket" new-session -d -s "$session" -x 80 -y 25 -c "$pack" \
      "exec env TERM=tmux-256color '$binary'"
    sessions+=("$session")
  done
  sleep 3  # the start-up's flash and fade
  for session in "${sessions[@]}"; do
    if [ -n "$keys" ]; then
      tmux -L "$socket" send-keys -t "$session" "$keys"
    fi
    pids+=("$(tmux -L "$socket" display-message -p -t "$session" '#{pane_pid}')")
  done
  [ -n "$keys" ] && sleep 3  # the display runs to its end prompt
  if [ -n "$later_keys" ]; then
    for session in "${sessions[@]}"; do
      tmux -L "$socket" send-keys -t "$session" "$later_keys"
    done
    sleep 1
  fi
  local start_ns=() start_ticks=()
  for pid in "${pids[@]}"; do
    start_ns+=("$(cpu_ns "$pid")")
    start_ticks+=("$(cpu_ticks "$pid")")
  done
  local wall_start wall_end
  wall_start=$(date +%s%N)
  sleep "$seconds"
  wall_end=$(date +%s%N)
  for i in "${!pids[@]}"; do
    local pid=${pids[$i]} screen
    screen=$(tmux -L "$socket" capture-pane -p -t "${sessions[$i]}" 2>/dev/null || true)
    if [ ! -d /proc/"$pid" ]; then
      echo "idle/$name run $((i + 1)): the viewer ended early" >&2
      continue
    fi
    if [ "$name" = end_prompt ] && ! grep -q "Abort" <<<"$screen"; then
      echo "idle/$name run $((i + 1)): no end prompt on the screen" >&2
    fi
    if [ "$name" = look_back ] && ! grep -q "Look back" <<<"$screen"; then
      echo "idle/$name run $((i + 1)): no look-back note on the screen" >&2
    fi
    local ns ticks
    ns=$(( $(cpu_ns "$pid") - ${start_ns[$i]} ))
    ticks=$(( $(cpu_ticks "$pid") - ${start_ticks[$i]} ))
    awk -v n="$name" -v ns="$ns" -v t="$ticks" -v hz="$ticks_per_second" \
        -v wall="$((wall_end - wall_start))" \
        'BEGIN {printf "idle/%s %.4f %.4f\n", n, 100 * ns / wall, 100 * t / hz / (wall / 1e9)}'
  done
  for session in "${sessions[@]}"; do
    tmux -L "$socket" kill-session -t "$session" 2>/dev/null || true
  done
}

# run_pixel_case NAME DISPLAY: RUNS viewers with --display DISPLAY, each on the stand-in
# graphics terminal of pixel_terminal.py (260x75 cells of 6x13 pixels: room for scale 2),
# measured as run_case measures.
run_pixel_case() {
  local name=$1 display=$2
  local pids=() runners=()
  for i in $(seq 1 "$runs"); do
    local pack="$scratch/$name-$i"
    mkdir -p "$pack"
    "$make_pack" "$pack" scrolling
    (cd "$pack" && exec python3 "$here/pixel_terminal.py" "$pack/pid" 260 75 6 13 \
       "$binary" --display "$display") &
    runners+=($!)
  done
  sleep 3  # the start-up's flash and fade
  for i in $(seq 1 "$runs"); do pids+=("$(cat "$scratch/$name-$i/pid")"); done
  local start_ns=() start_ticks=()
  for pid in "${pids[@]}"; do
    start_ns+=("$(cpu_ns "$pid")")
    start_ticks+=("$(cpu_ticks "$pid")")
  done
  local wall_start wall_end
  wall_start=$(date +%s%N)
  sleep "$seconds"
  wall_end=$(date +%s%N)
  for i in "${!pids[@]}"; do
    local pid=${pids[$i]} ns ticks
    if [ ! -d /proc/"$pid" ]; then
      echo "idle/$name run $((i + 1)): the viewer ended early" >&2
      continue
    fi
    ns=$(( $(cpu_ns "$pid") - ${start_ns[$i]} ))
    ticks=$(( $(cpu_ticks "$pid") - ${start_ticks[$i]} ))
    awk -v n="$name" -v ns="$ns" -v t="$ticks" -v hz="$ticks_per_second" \
        -v wall="$((wall_end - wall_start))" \
        'BEGIN {printf "idle/%s %.4f %.4f\n", n, 100 * ns / wall, 100 * t / hz / (wall / 1e9)}'
    kill "$pid" 2>/dev/null || true
  done
  wait "${runners[@]}" 2>/dev/null || true
}

wanted() { [ -z "${IDLE_CASES:-}" ] || grep -qw -- "$1" <<<"$IDLE_CASES"; }
if wanted news_scrolling; then run_case news_scrolling scrolling ""; fi
if wanted end_prompt; then run_case end_prompt scrolling Enter; fi
if wanted empty_news; then run_case empty_news empty ""; fi
if wanted look_back; then run_case look_back scrolling Enter PPage; fi
if wanted sixel_news_scale2; then run_pixel_case sixel_news_scale2 sixel; fi
if wanted kitty_news_scale2; then run_pixel_case kitty_news_scale2 kitty; fi
