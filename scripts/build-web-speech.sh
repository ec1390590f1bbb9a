#!/usr/bin/env bash
# Puts the web edition's speech engine into SITE_DIR/speech/: the engine as
# compiled for browsers (from the npm registry, by the lockfile in
# src/present/web/speech/), the worker that runs it, and the voice data of
# the voices in voices.json, taken from Debian's espeak-ng-data package, the
# same data the desktop edition speaks with. The page loads these files only
# when speech is on. The npm download is kept in CACHE_DIR and fetched again
# only when the lockfile changes.
# Usage: scripts/build-web-speech.sh SITE_DIR CACHE_DIR
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
site=${1:?site directory}
cache=${2:?cache directory}
recipe=$here/src/present/web/speech
out=$site/speech

data=${KLOVIX_ESPEAK_DATA:-}
if [ -z "$data" ]; then
  phontab=$(dpkg -L espeak-ng-data 2>/dev/null | grep '/espeak-ng-data/phontab$' | head -n 1 || true)
  data=${phontab%/phontab}
fi
if [ -z "$data" ] || [ ! -f "$data/phontab" ]; then
  echo "klovix: the voice data is missing (apt-get install espeak-ng-data)" >&2
  exit 3
fi

mkdir -p "$cache"
if ! cmp -s "$recipe/package-lock.json" "$cache/node_modules/.klovix-lock.json" 2>/dev/null; then
  if ! command -v npm >/dev/null; then
    echo "klovix: npm is not installed (apt-get install npm)" >&2
    exit 3
  fi
  cp "$recipe/package.json" "$recipe/package-lock.json" "$cache/"
  (cd "$cache" && npm ci --no-audit --no-fund --loglevel=error >&2)
  cp "$recipe/package-lock.json" "$cache/node_modules/.klovix-lock.json"
fi
engine=$cache/node_modules/@echogarden/espeak-ng-emscripten

rm -rf "$out"
mkdir -p "$out/espeak-ng-data"
cp "$engine/espeak-ng.js" "$out/espeak-ng.js"
cp "$engine/COPYING" "$out/COPYING"
cp "$here/src/present/web/static/speech-worker.js" "$out/speech-worker.js"

# Every data file any voice needs, each once.
node -e '
  const table = require(process.argv[1]);
  const files = new Set(table.common);
  for (const list of Object.values(table.voices)) list.forEach((f) => files.add(f));
  console.log([...files].join("\n"));
' "$recipe/voices.json" | while IFS= read -r file; do
  mkdir -p "$(dirname "$out/espeak-ng-data/$file")"
  cp "$data/$file" "$out/espeak-ng-data/$file"
done

# The voice table carries a hash of everything here, which names the page's
# cache of these files: a new engine or new data is fetched once again.
id=$(cd "$out" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum | sha256sum |
  cut -c1-16)
node -e '
  const table = require(process.argv[1]);
  process.stdout.write(JSON.stringify({ id: process.argv[2], ...table }, null, 1) + "\n");
' "$recipe/voices.json" "$id" >"$out/voices.json"
