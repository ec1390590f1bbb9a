#!/usr/bin/env bash
# Builds an optimised copy of KLOVIX into build-bench/ and runs every
# benchmark, printing one table: each figure with its goal, what it is
# measured against (another program in the same run, or the figure before the
# backends became modules) and the result. Run by hand; nothing here is a test.
# Usage: bench/run-all.sh [IDLE_SECONDS]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$here/build-bench
idle=${1:-10}

# What the benchmarks need beyond the build: vim for the start-up pairing, a
# virtual X server and a key typist for the window, GNU time for the peak
# memory of short runs.
missing=()
for pkg in vim-tiny xvfb xdotool time; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq >&2 || true
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi

"$here/scripts/setup.sh" --tests "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null 2>&1
cmake --build "$build" --target word_list_bench report_bench sound_bench first_frame_probe class_overview_bench >/dev/null 2>&1

bench_ms() { # the real time of one Google Benchmark, in ms
  "$build/bench/$1" --benchmark_filter="^$2\$" --benchmark_format=csv 2>/dev/null |
    awk -F, -v n="\"$2\"" '$1 == n { printf "%.2f %s", $3, $5 }'
}

declare -A r
while IFS=$'\t' read -r name value; do r[$name]=$value; done < <(
  python3 "$here/bench/session_timing.py" "$build" "$idle"
  python3 "$here/bench/window_session.py" "$build" "$idle"
  python3 "$here/bench/pause_sequences.py" "$build"
  python3 "$here/bench/import_bench.py" "$build"
  python3 "$here/bench/teacher_scale.py" "$build"
  if [ -x /usr/sbin/apache2 ]; then python3 "$here/bench/class_folder_bench.py" "$build"; fi
)

echo "Machine: $(nproc) cores, $(awk '/model name/ { $1 = $2 = $3 = ""; print; exit }' /proc/cpuinfo | sed 's/^ *//'), $(date +%Y-%m-%d)"
echo
echo "| figure | goal | anchor | result |"
echo "|---|---|---|---|"
row() { echo "| $1 | $2 | $3 | $4 |"; }
row "start-up to the title screen written, terminal (median of 11, from the pty's output)" \
  "≤ 1.5 × vim" "vim.tiny -u NONE to its first screen, same run: ${r[vim start-up]}" "${r[start-up]}"
row "peak memory, terminal, main menu, sound none" "< 10 MB" "before: 11.9 MiB" \
  "${r[peak memory, main menu, sound none]}"
row "peak memory, terminal, main menu, sound auto, nothing sounded yet" "< 10 MB" \
  "before: 14.2 MiB, 72 shared objects" "${r[peak memory, main menu, sound auto]}"
row "peak memory, terminal, main menu, after a beep on an audio device (SDL dummy)" \
  "(none: SDL2 is loaded)" "" "${r[peak memory, main menu, dummy audio device]}"
row "idle at the main menu, terminal, sound none" "< 0.5 % of a core" "" \
  "${r[idle main menu, sound none]}"
row "idle at the main menu, terminal, audio device used once (SDL dummy)" "0 wake-ups/s" \
  "before: ~90 wake-ups/s" "${r[idle main menu, dummy audio device]}"
row "peak memory, window 1280 × 960 (Xvfb), main menu" "< 60 MB" "before: 117 MiB, 32 threads" \
  "${r[peak memory, window, main menu]}"
row "idle at the main menu, window 1280 × 960, sound none" "< 0.5 % of a core" \
  "before: 14.5–17.4 %" "${r[idle main menu, window, sound none]}"
row "idle at the main menu, window 1280 × 960, audio device open (SDL dummy)" \
  "no wake-ups from the audio device" "before: ~90 wake-ups/s" \
  "${r[idle main menu, window, dummy audio device]}"
row "first frame of the window (median of 7)" "< 60 ms" "before: ~180 ms" "${r[first frame]}"
row "a beep on an audio device closed after a silence (SDL dummy): reopening it" "< 20 ms" "" \
  "$(bench_ms sound_bench beepOnAClosedDevice/iterations:5)"
row "window: CPU per blink of the cursor" "" "before: ~39 ms" "${r[CPU per blink]}"
row "window: CPU during the announcement at 33 MHz" "" "before: 53 %" \
  "${r[window announcement at 33 MHz]}"
for mhz in 8 33 66; do
  row "flash time error at $mhz MHz, from the pty's output (median)" "within ±5 ms" "" \
    "${r[flash at $mhz MHz]}"
  row "42 circles against 42 × circleDelay at $mhz MHz" "within 2 %" "" \
    "${r[announcement at $mhz MHz]}"
  row "42 circles against 42 × circleDelay at $mhz MHz, from the first circle's frame (median of 5)" \
    "within 2 %" "" "${r[circles at $mhz MHz]}"
  row "34 reward figures against 34 × boxDelay at $mhz MHz, from the first frame (median of 5)" \
    "within 2 %" "" "${r[reward figures at $mhz MHz]}"
done
row "flash time error at 33 MHz with the word spoken (KLOVIX_SPEECH=say)" "within ±5 ms" "" \
  "${r[flash at 33 MHz, speech say]}"
row "42 circles against 42 × circleDelay at 33 MHz with speech" "within 2 %" "" \
  "${r[announcement at 33 MHz, speech say]}"
row "peak memory, 100,000-word list loaded for a test" "" "before: 15.2 MiB" \
  "${r[peak memory, 100,000-word list loaded]}"
row "field reader, 100,000-word list" "under 30 ms" "" "$(bench_ms word_list_bench readAllWords)"
row "ListFile of it, name entered to first page" "under 50 ms" "" \
  "$(bench_ms word_list_bench listFileFirstPage)"
row "reading a 100,000-record report" "under 50 ms" "" "$(bench_ms report_bench readAllRecords)"
row "ListReport of it, name entered to first page" "under 20 ms" "" \
  "$(bench_ms report_bench listReportFirstPage)"
row "klovix class, 40 students × 500 tests, to the whole table" "under 50 ms" "" \
  "$(bench_ms class_overview_bench classTable)"
row "klovix import, 1,000,000 words (median of 7)" "≤ 1.5 × awk, < 32 MiB" \
  "awk writing the same bytes, same run: ${r[import awk]}; before: 3.5 s, 21 × awk" \
  "${r[import 1,000,000 words]}"
row "klovix import, 50 MB of one-letter words" "< 32 MiB" "before: 2.4 GB, 80 s" \
  "${r[import 50 MB of one-letter words]}"
row "klovix import, one 256 MB line (sparse)" "< 32 MiB" "before: 789 MB" \
  "${r[import one 256 MB line (sparse)]}"
row "klovix import /dev/zero" "< 32 MiB, one line" "before: 4.2 GB after 5 s, no end" \
  "${r[import /dev/zero]}"
row "yes | klovix import -" "< 32 MiB, one line" "" "${r[import yes (standard input)]}"
for form in "class" "class --csv" "class --html"; do
  row "$form, 1,000 students × 1,000 tests (best of 5)" "within 1.5 × awk, peak < 32 MiB" \
    "awk summing the same records, same run: ${r[awk, 1,000 × 1,000]}" "${r[$form, 1,000 × 1,000]}"
done
for form in "class" "class --html" "student --html"; do
  row "$form, a 1 GiB report (sparse)" "peak < 32 MiB" "" "${r[$form, 1 GiB sparse report]}"
done
for form in "class" "student --html"; do
  row "$form, a report of 100 MB of commas (12.5 M empty records)" "peak < 32 MiB" \
    "before: class 1.97 GB" "${r[$form, 100 MB of commas]}"
done
for form in "class" "student"; do
  row "$form, a 4 GiB sparse report" "under 0.5 s" "before: 1 GB in 5.8 s" \
    "${r[$form, 4 GiB sparse report]}"
done
if [ -n "${r[class --class, 1,000 × 50]:-}" ]; then
  row "class --class, 1,000 reports of 50 tests on Apache httpd, loopback (best of 3)" \
    "within 3 × the local run" "the local run, same run: ${r[class, 1,000 × 50, local]}" \
    "${r[class --class, 1,000 × 50]}"
  row "class --class, eight reports of 60 MiB on Apache httpd, loopback" "peak < 32 MiB" \
    "the local run: ${r[class, 8 × 60 MiB, local]}" "${r[class --class, 8 × 60 MiB]}"
fi
row "ListFile of a 4 GiB sparse list, name entered to its end" "under 0.5 s" \
  "before: 2 GB frozen 11 s" "$(bench_ms word_list_bench listSparseFile)"

# The web edition, where emscripten and Chromium are installed.
if command -v emcmake >/dev/null && command -v chromium >/dev/null; then
  site=$("$here/scripts/build-web.sh" "$here/build-web" 2>/dev/null)
  [ -d "$here/tests/web/node_modules" ] ||
    (cd "$here/tests/web" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
  node "$here/bench/web_startup.js" "$site"
  node "$here/bench/web_speech.js" "$site"
  declare -A w
  while IFS=$'\t' read -r name value; do w[$name]=$value; done < <(
    node "$here/bench/web_idle.js" "$site" "$idle")
  row "web: idle main menu, all of Chromium's processes (median of 3)" \
    "within 1 % of a core of the anchor" \
    "a page blinking one canvas cell 4 times a second, same run: ${w[web idle blinking cell]}" \
    "${w[web idle main menu]}"
  row "web: idle main menu, the page's own work (median of 3)" "4 wake-ups/s, script < 2 ms/s, tasks < 50 ms/s" "" \
    "${w[web idle main menu page work]}"
  row "web: idle main menu, page hidden (median of 3)" "within 0.5 % of a core of about:blank" \
    "about:blank, same run: ${w[web idle about:blank]}" "${w[web idle hidden]}"
  row "web: audio output suspended after the last sound" "within 2 s" "" "${w[web audio rest]}"
  row "web: CPU during the announcement at 33 MHz, all of Chromium's processes" \
    "≤ 1.5 × the window" "the window, same run: ${r[window announcement at 33 MHz]}" \
    "${w[web announcement at 33 MHz]}"
  if [ -x /usr/sbin/apache2 ]; then
    node "$here/bench/web_class_folder.js" "$site"
    node "$here/bench/web_class_scale.js" "$site"
  fi
fi
