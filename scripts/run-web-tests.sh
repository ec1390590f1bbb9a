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

# The tests' node modules come from the npm registry, by the lockfile.
if ! command -v npm >/dev/null; then
  echo "klovix: installing npm" >&2
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends npm >&2
fi

fontgen=$native/tools/fontgen/klovix_fontgen
[ -x "$fontgen" ] || fontgen=""
site=$(KLOVIX_HOST_FONTGEN=$fontgen "$here/scripts/build-web.sh" "$here/build-web")

cd "$here/tests/web"
# Installed again only when the lockfile has changed since.
if ! cmp -s package-lock.json node_modules/.klovix-lock.json 2>/dev/null; then
  npm ci --no-audit --no-fund --loglevel=error >&2
  cp package-lock.json node_modules/.klovix-lock.json
fi
export KLOVIX_WEB_SITE=$site KLOVIX_NATIVE_BINARY=$native/klovix
export KLOVIX_SPEECH_SAMPLE=$native/tests/klovix_speech_sample
node --test zip.test.js compat.test.js class_sync.test.js teacher_import_parts.test.js dav.test.js dav_sim.test.js keeper.test.js web.test.js
# The real WebDAV servers of tests/servers/ (the lost-answer test starts a
# Chromium of its own, so these run before the browser tests, not beside them).
node --test ../servers/capabilities.test.js ../servers/readme_setup.test.js \
  ../servers/teacher_commands.test.js ../servers/lost_answer_proxy.test.js
# After the others, one file at a time, so that only one Chromium runs at once.
node --test citizen.test.js
node --test speech.test.js
node --test class_folder.test.js
# The device choreographies on every real server, side by side in one Chromium.
node --test ../servers/choreographies.test.js
node --test teacher_words.test.js
node --test teacher_import.test.js
node --test names.test.js
