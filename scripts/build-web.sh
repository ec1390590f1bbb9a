#!/usr/bin/env bash
# Builds the web edition into build-web/: index.html, klovix.js, klovix.wasm,
# the manifest, the service worker and the page's scripts, and the speech
# engine in speech/ (scripts/build-web-speech.sh), ready for any
# static web server. Needs Debian's emscripten; the font generator is built
# for this machine first, in build-web/host, unless KLOVIX_HOST_FONTGEN names
# one already built.
# Usage: scripts/build-web.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${1:-$here/build-web}
host=$out/host
site=$out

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

if [ ! -f "$out/wasm/build.ninja" ]; then
  emcmake cmake -S "$here" -B "$out/wasm" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    "-DKLOVIX_HOST_FONTGEN=$fontgen" \
    "-DKLOVIX_WEB_SITE_DIR=$site" >&2
fi
cmake --build "$out/wasm" >&2
"$here/scripts/build-web-speech.sh" "$site" "$out/speech-npm" >&2
echo "$site"
