#!/usr/bin/env bash
# Runs each fuzz target of a ZARNE_FUZZ build for a set time, one after another, on a copy
# of its seed corpus (the checked-in corpus stays as it is), and reports the executions.
# A target that fails leaves its input in BUILD/fuzz-artifacts/<target>/; minimise it
# (<target>_fuzz -minimize_crash=1 -runs=10000 FILE), keep it in fuzz/regressions/<target>/
# and fix the fault. Usage: run-fuzz.sh BUILD SECONDS [TARGET...]
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
seconds=$2
shift 2
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(console_driver crypt_table info_database text_file
                                     key_decoder graphics_probe headless_session pack_listing
                                     sauce_record art_binary_text art_xbin art_pcboard
                                     art_avatar art_artworx art_ice_draw art_tundra)
work=$(mktemp -d "${TMPDIR:-/tmp}/zarne-fuzz-run-XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=()
summary=()
for target in "${targets[@]}"; do
  corpus="$work/$target"
  artifacts="$build/fuzz-artifacts/$target"
  mkdir -p "$corpus" "$artifacts"
  cp "$top/fuzz/corpus/$target/"* "$corpus/"
  echo "=== $target: ${seconds} s"
  log="$work/$target.log"
  "$build/fuzz/${target}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" >"$log" 2>&1
  status=$?
  grep -E '^#[0-9]+[[:space:]]+DONE|ERROR|SUMMARY|fuzz check failed' "$log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  if [ $status -ne 0 ]; then
    failed+=("$target")
    tail -n 40 "$log"
    summary+=("$(printf '%-18s FAILED (exit %d), input in %s' "$target" "$status" "$artifacts")")
  else
    summary+=("$(printf '%-18s %12s executions %8s exec/s' "$target" "${runs:-?}" "${rate:-?}")")
  fi
done
echo "=== fuzzing, ${seconds} s a target"
printf '%s\n' "${summary[@]}"
[ ${#failed[@]} -eq 0 ] || { echo "failed: ${failed[*]}"; exit 1; }
