#!/usr/bin/env bash
# Builds the web edition. BUILD_DIR/site/ then holds the site and nothing
# else (index.html, klovix.js, klovix.wasm, the manifest, the service worker
# and the page's scripts, and the speech engine in speech/ from
# scripts/build-web-speech.sh), ready to be copied to any static web server; the
# build trees sit beside it: BUILD_DIR/wasm, and BUILD_DIR/host for the font
# generator built for this machine, unless KLOVIX_HOST_FONTGEN names one
# already built. Prints the site's path.
# Usage: scripts/build-web.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${1:-$here/build-web}
mkdir -p "$out"
out=$(cd "$out" && pwd)
host=$out/host
wasm=$out/wasm
site=$out/site

if ! command -v emcmake >/dev/null; then
  echo "klovix: emscripten is not installed (apt-get install emscripten)" >&2
  exit 3
fi
# Debian's emscripten runs its optimizer on Debian's node modules.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

fontgen=${KLOVIX_HOST_FONTGEN:-}
if [ -z "$fontgen" ]; then
  if [ ! -f "$host/build.ninja" ]; then
    cmake -S "$here" -B "$host" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DBUILD_TESTING=OFF -DKLOVIX_BENCH=OFF >&2
  fi
  cmake --build "$host" --target klovix_fontgen >&2
  fontgen=$host/tools/fontgen/klovix_fontgen
fi

# Configured again when the tree was made for another site folder (builds
# before the site had a folder of its own put it in BUILD_DIR itself).
if [ ! -f "$wasm/build.ninja" ] ||
   ! grep -qxF "KLOVIX_WEB_SITE_DIR:PATH=$site" "$wasm/CMakeCache.txt"; then
  emcmake cmake -S "$here" -B "$wasm" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    "-DKLOVIX_HOST_FONTGEN=$fontgen" \
    "-DKLOVIX_WEB_SITE_DIR=$site" >&2
fi
# The site's files that such an older build left in BUILD_DIR itself.
rm -rf "$out/speech"
for old in index.html klovix.js klovix.wasm klovix-page.js zip.js manifest.webmanifest sw.js \
           klovix.svg; do
  rm -f "$out/$old"
done
# A page script that the page no longer has (a module renamed or split)
# would stay in the site from an earlier build, served and cached by no one.
if [ -d "$site" ]; then
  for file in "$site"/*.js; do
    [ -e "$file" ] || continue
    name=${file##*/}
    case $name in klovix.js | sw.js) continue ;; esac
    [ -e "$here/src/present/web/static/$name" ] || rm -f "$file"
  done
fi
cmake --build "$wasm" >&2
"$here/scripts/build-web-speech.sh" "$site" "$out/speech-npm" >&2
echo "$site"
