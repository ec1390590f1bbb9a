#!/usr/bin/env bash
# Builds the web edition and runs its tests: the archive code in node, and
# the page in headless Chromium (one for each test file), against a local
# static server that the tests start; then the README's web bench commands,
# briefly. The browser tests skip, saying why, only where Chromium cannot
# start at all.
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
TIMEFORMAT="klovix: the web build took %0lR (processor: %0U s user, %0S s system)"
time { site=$(KLOVIX_HOST_FONTGEN=$fontgen "$here/scripts/build-web.sh" "$here/build-web"); }

# The tests' node modules come from the npm registry, by the lockfile.
"$here/scripts/web-node-modules.sh"
cd "$here/tests/web"
export KLOVIX_WEB_SITE=$site KLOVIX_NATIVE_BINARY=$native/klovix
export KLOVIX_SPEECH_SAMPLE=$native/tests/klovix_speech_sample

# The test files side by side, each in a node of its own with its own
# Chromium. They mostly wait on the browser, so more run at once than there
# are cores (four at least). Two run many browsers at once: the class
# folder's test of 25 devices and the choreographies on six servers. Begun
# together on two cores they keep pages from showing their title in time, so
# the class folder's starts first, as it takes longest, and the
# choreographies only once every other file has started; the rest go
# between them, the largest first, as they tend to take longer, with the
# check of the README's bench commands. Each one's output is shown whole
# once all have ended.
cores=$(nproc)
parallel=${KLOVIX_WEB_JOBS:-$((cores + 2 > 4 ? cores + 2 : 4))}
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
# The real WebDAV servers' tests (tests/servers/) go among them.
first=class_folder.test.js
last=../servers/choreographies.test.js
files=()
[ -f "$first" ] && files+=("$first")
while IFS= read -r file; do
  [ "$file" = "$first" ] || [ "$file" = "$last" ] || files+=("$file")
done < <(ls -S -- *.test.js ../servers/*.test.js)
bench="the README's bench commands"
names=("${files[@]}" "$bench")
[ -f "$last" ] && names+=("$last")
for i in "${!names[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
  if [ "${names[i]}" = "$bench" ]; then
    command=("$here/scripts/check-bench-commands.sh")
  else
    command=(node --test "${names[i]}")
  fi
  # Without -e, so that a failed file still leaves its status.
  (
    set +e
    TIMEFORMAT="%0lR (processor: %0U s user, %0S s system)"
    { time "${command[@]}" >"$logs/$i" 2>&1; } 2>"$logs/$i.took"
    echo $? >"$logs/$i.status"
  ) &
done
wait
failed=()
for i in "${!names[@]}"; do
  cat "$logs/$i"
  echo "klovix: ${names[i]} took $(cat "$logs/$i.took")" >&2
  [ "$(cat "$logs/$i.status")" -eq 0 ] || failed+=("${names[i]}")
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "klovix: web tests failed: ${failed[*]}" >&2
  exit 1
fi
