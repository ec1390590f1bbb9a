#!/usr/bin/env bash
# Builds the web edition and runs its tests: the archive code in node, and
# the page in one headless Chromium, against a local static server that the
# tests start. The browser tests skip, saying why, only where Chromium
# cannot start at all.
# Usage: scripts/run-web-tests.sh [NATIVE_BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
native=${1:-$here/build}
[ -d "$native" ] && native=$(cd "$native" && pwd)

if ! command -v emcmake >/dev/null; then
  echo "klovix: skipping the web edition's tests: emscripten is not installed" >&2
  exit 0
fi

fontgen=$native/tools/fontgen/klovix_fontgen
[ -x "$fontgen" ] || fontgen=""
site=$(KLOVIX_HOST_FONTGEN=$fontgen "$here/scripts/build-web.sh" "$here/build-web")

# The tests' node modules come from the npm registry, by the lockfile.
"$here/scripts/web-node-modules.sh"
cd "$here/tests/web"
export KLOVIX_WEB_SITE=$site KLOVIX_NATIVE_BINARY=$native/klovix
export KLOVIX_SPEECH_SAMPLE=$native/tests/klovix_speech_sample
node --test zip.test.js compat.test.js class_sync.test.js web.test.js
# After the others, one file at a time, so that only one Chromium runs at once.
node --test citizen.test.js
node --test speech.test.js
node --test class_folder.test.js
node --test teacher_words.test.js
# The README's web bench commands, each for one short round.
"$here/scripts/check-bench-commands.sh"
