#!/usr/bin/env bash
# Remakes the demo pack in demo/pack from its readable sources: the art from make_art.py,
# ZARNE.DAT from src/records.tsv and ZARNE.TRN from src/news.txt (UTF-8, turned into code
# page 437 with CR LF line ends), then checks it as the viewer would read it.
# Usage: make-pack.sh ZARNEPACK
set -euo pipefail
zarnepack=$(realpath "$1")
demo=$(cd "$(dirname "$0")" && pwd)
pack="$demo/pack"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/zarne-demo-data.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

rm -rf "$pack"
python3 "$demo/make_art.py" "$pack"
python3 - "$demo/src/news.txt" "$scratch/news.437" <<'PY'
import sys
text = open(sys.argv[1], encoding="utf-8").read()
lines = text.replace("\r\n", "\n").split("\n")
if lines and lines[-1] == "":
    lines.pop()
open(sys.argv[2], "wb").write("".join(l + "\r\n" for l in lines).encode("cp437"))
PY
"$zarnepack" encrypt "$scratch/news.437" "$pack/ZARNE.TRN"
"$zarnepack" build "$pack" "$demo/src/records.tsv"
"$zarnepack" check "$pack" > "$scratch/check.txt" || { cat "$scratch/check.txt"; exit 1; }
echo "demo pack remade in $pack"
