#!/usr/bin/env bash
# Builds the viewer for a web page into OUT (default build-web/): index.html and its
# scripts, zarneview.js and zarneview.wasm (compiled with emscripten, the font embedded),
# and demo.zip, the demo pack as a ZIP.
#
#   build-web.sh NATIVE_BUILD OUT
#
# The screen images are compiled by the native build's image_compiler; the font is
# console-data's, unpacked here. Nothing is downloaded: emscripten's ports are not used.
set -euo pipefail
native=${1:?native build directory}
out=${2:?output directory}
root=$(cd "$(dirname "$0")/.." && pwd)
objects=$out-objects
font_gz=/usr/share/consolefonts/default8x16.psf.gz

# Debian's emscripten runs its JavaScript tools with Node.js modules from Debian's tree.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"

[ -r "$font_gz" ] || { echo "build-web.sh: $font_gz is missing (console-data)" >&2; exit 1; }
mkdir -p "$objects" "$out"
gzip -dc "$font_gz" > "$objects/default8x16.psf"

emcmake cmake -S "$root" -B "$objects" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DZARNE_IMAGE_COMPILER="$(cd "$native" && pwd)/tools/image_compiler" \
  -DZARNE_WEB_FONT="$(cd "$objects" && pwd)/default8x16.psf" ${ZARNE_WEB_CMAKE_FLAGS:-} >/dev/null
cmake --build "$objects" --target zarneview_web -j "${JOBS:-2}"

cp "$root"/hosts/web/page/index.html "$root"/hosts/web/page/*.js "$out"/
cp "$objects"/main/zarneview.js "$objects"/main/zarneview.wasm "$out"/
python3 "$root"/tools/zip-pack.py "$root"/demo/pack "$out"/demo.zip
echo "build-web.sh: the page is in $out"
