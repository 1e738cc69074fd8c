#!/usr/bin/env bash
# Remakes the demo pack in demo/pack from its readable sources: the art from make_art.py,
# ZARNE.DAT from src/records.tsv and ZARNE.TRN from src/news.txt (UTF-8, "≈" for the
# pause byte), then checks it as the viewer would read it.
# Usage: make-pack.sh ZARNEPACK
set -euo pipefail
zarnepack=$(realpath "$1")
demo=$(cd "$(dirname "$0")" && pwd)
pack="$demo/pack"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/zarne-demo-data.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

rm -rf "$pack"
python3 "$demo/make_art.py" "$pack"
"$zarnepack" news "$demo/src/news.txt" "$pack/ZARNE.TRN"
"$zarnepack" build "$pack" "$demo/src/records.tsv"
"$zarnepack" check "$pack" > "$scratch/check.txt" || { cat "$scratch/check.txt"; exit 1; }
echo "demo pack remade in $pack"
