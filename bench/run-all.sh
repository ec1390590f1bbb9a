#!/usr/bin/env bash
# Builds an optimised copy of KLOVIX into build-bench/ and runs every
# benchmark, printing one table. Run by hand; nothing here is a test.
# Usage: bench/run-all.sh
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$here/build-bench
"$here/scripts/setup.sh" --tests "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null 2>&1
cmake --build "$build" --target word_list_bench report_bench class_overview_bench >/dev/null 2>&1

bench_ms() { # the real time of one Google Benchmark, in ms
  "$build/bench/$1" --benchmark_filter="^$2\$" --benchmark_format=csv 2>/dev/null |
    awk -F, -v n="\"$2\"" '$1 == n { printf "%.2f %s", $3, $5 }'
}

startup=$("$here/bench/terminal_idle.sh" "$build" 11 1 | sed -n 's/^start-up to title screen: median \([0-9.]*\) ms.*/\1 ms/p')

echo "Machine: $(nproc) cores, $(awk '/model name/ { $1 = $2 = $3 = ""; print; exit }' /proc/cpuinfo | sed 's/^ *//'), $(date +%Y-%m-%d)"
echo
echo "| measurement | result | target |"
echo "|---|---|---|"
echo "| start-up to the title screen drawn (median of 11, in tmux) | $startup | under 20 ms |"
echo "| field reader, 100,000-word list | $(bench_ms word_list_bench readAllWords) | under 30 ms |"
echo "| ListFile of it, name entered to first page | $(bench_ms word_list_bench listFileFirstPage) | under 50 ms |"
echo "| reading a 100,000-record report | $(bench_ms report_bench readAllRecords) | under 50 ms |"
echo "| ListReport of it, name entered to first page | $(bench_ms report_bench listReportFirstPage) | under 20 ms |"
echo "| klovix class, 40 students x 500 tests | $(bench_ms class_overview_bench classTable) | under 50 ms |"
python3 "$here/bench/session_timing.py" "$build" 4 10 | tail -n +3
