#!/usr/bin/env bash
# Measures the terminal backend in tmux: the time from start to the title
# screen drawn (median of several runs) and the CPU the program uses while it
# sits idle at the title screen.
# Usage: bench/terminal_idle.sh [BUILD_DIR] [RUNS] [IDLE_SECONDS]
set -euo pipefail

build=${1:-build}
runs=${2:-11}
idle_seconds=${3:-10}
program=$(realpath "$build/klovix")
dir=$(mktemp -d "${TMPDIR:-/tmp}/klovix-bench-XXXXXX")
sock=$dir/tmux.sock
export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset TMUX

cat >"$dir/tmux.conf" <<'CONF'
set -g status off
set -g history-limit 0
set -g default-terminal tmux-256color
CONF

t() { tmux -u -S "$sock" -f "$dir/tmux.conf" "$@"; }
cleanup() {
  t kill-server 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT

# Microseconds since the epoch, without a fork.
now_us() { local t=$EPOCHREALTIME; echo "${t/./}"; }

title_shown() { t capture-pane -p -t bench 2>/dev/null | grep -q 'Ver\. - 1\.0'; }

wait_for_title() {
  local limit=$(($(now_us) + 20000000))
  until title_shown; do
    if (($(now_us) > limit)); then
      echo "the title screen did not appear" >&2
      exit 1
    fi
  done
}

# The pane's shell execs the program once it reads a line, writing the start
# time first, so tmux's own start-up is not counted.
start_session() {
  local command=${1:-\"$program\"}
  rm -f "$dir/t0"
  t new-session -d -s bench -x 80 -y 25 -c "$dir" \
    "bash -c 'read -r _; echo \$EPOCHREALTIME > \"$dir/t0\"; exec $command'"
  sleep 0.2
  t send-keys -t bench Enter
}

cpu_ticks() { # utime + stime of a process, in clock ticks
  local stat rest
  stat=$(<"/proc/$1/stat")
  rest=${stat##*) }
  read -r -a f <<<"$rest"
  echo $((f[11] + f[12]))
}
cpu_ns() { local s; read -r s _ <"/proc/$1/schedstat"; echo "$s"; }

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# A capture-pane call is part of each measurement; its own cost is shown.
probe_start=$(now_us)
t new-session -d -s probe -x 80 -y 25 "sleep 60"
for _ in 1 2 3 4 5 6 7 8 9 10; do t capture-pane -p -t probe >/dev/null; done
probe_us=$((($(now_us) - probe_start) / 10))
t kill-session -t probe

startups=()
startup_cpu=()
for ((i = 0; i < runs; i++)); do
  start_session
  wait_for_title
  shown=$(now_us)
  until [ -s "$dir/t0" ]; do :; done
  t0=$(<"$dir/t0")
  startups+=($((shown - ${t0/./})))
  pid=$(t display-message -p -t bench '#{pane_pid}')
  startup_cpu+=($(cpu_ns "$pid"))
  t kill-session -t bench
done

printf 'start-up to title screen: median %.1f ms over %d runs (each includes one capture-pane, about %.1f ms)\n' \
  "$(printf '%s\n' "${startups[@]}" | median | awk '{ print $1 / 1000 }')" "$runs" \
  "$(awk -v p="$probe_us" 'BEGIN { print p / 1000 }')"
printf 'CPU used by start-up (the pane'\''s bash, then the program it execs): median %.1f ms\n' \
  "$(printf '%s\n' "${startup_cpu[@]}" | median | awk '{ print $1 / 1e6 }')"

# The same pane execing an idle sleep instead: the share of the figure above
# that is not the program's.
start_session "sleep 60"
until [ -s "$dir/t0" ]; do :; done
sleep 0.2
printf 'CPU of the same pane execing sleep instead: %.1f ms\n' \
  "$(awk -v n="$(cpu_ns "$(t display-message -p -t bench '#{pane_pid}')")" 'BEGIN { print n / 1e6 }')"
t kill-session -t bench

start_session
wait_for_title
pid=$(t display-message -p -t bench '#{pane_pid}')
ticks0=$(cpu_ticks "$pid")
ns0=$(cpu_ns "$pid")
sleep "$idle_seconds"
ticks1=$(cpu_ticks "$pid")
ns1=$(cpu_ns "$pid")
hz=$(getconf CLK_TCK)
awk -v t=$((ticks1 - ticks0)) -v hz="$hz" -v ns=$((ns1 - ns0)) -v s="$idle_seconds" 'BEGIN {
  printf "idle at the title screen for %d s: utime+stime %d ticks (%.3f%% of a core); on-CPU time %.3f ms (%.4f%%)\n",
    s, t, 100 * t / hz / s, ns / 1e6, 100 * ns / 1e9 / s
}'
