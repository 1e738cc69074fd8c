#!/usr/bin/env bash
# The CPU that a program running in the terminal host uses while it idles, measured from
# /proc/PID/stat (user + system time) over a few seconds in a detached tmux of 80x25.
#
#   bench/terminal_idle_cpu.sh [SECONDS] -- COMMAND...
#
# COMMAND must write its process id to the file "pid" in the current directory (the
# terminal host's probe does), or be zarneview itself (then its pid is looked up).
# Example: bench/terminal_idle_cpu.sh 10 -- build/tests/hosts/terminal_host_probe scroll
set -euo pipefail
seconds=10
if [ "${1:-}" != "--" ]; then seconds=$1; shift; fi
[ "${1:-}" = "--" ] && shift
dir=$(mktemp -d)
socket="zarne-cpu-$$"
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$dir"' EXIT
command=$(printf '%q ' "$@")
tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 -s t \
  "cd $dir; export COLORTERM=truecolor; $command; sleep 600"
sleep 1
pid=$(cat "$dir/pid" 2>/dev/null || pgrep -n -x "$(basename "$1")" || true)
[ -n "$pid" ] || { echo "no process found" >&2; exit 1; }
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)
before=$(ticks "$pid")
sleep "$seconds"
after=$(ticks "$pid")
awk -v t=$((after - before)) -v hz="$hz" -v s="$seconds" \
  'BEGIN { printf "%.3f%% of one core (%d ticks of 1/%d s in %d s)\n", 100 * t / hz / s, t, hz, s }'
