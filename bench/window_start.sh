#!/usr/bin/env bash
# Cold start of the window program to its first painted main window, and its
# resident memory once connected to the virtual panel, beside a bare Qt
# Widgets window started the same way. Runs on the offscreen platform unless
# QT_QPA_PLATFORM says otherwise.
#   bench/window_start.sh [build/release/bin] [runs]
set -euo pipefail
bin=${1:-build/release/bin}
runs=${2:-10}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
cfg=$(mktemp -d)
trap 'rm -rf "$cfg"' EXIT
export XDG_CONFIG_HOME=$cfg

median() { sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
start_ms() { # program: wall time from its start to its first paint (it quits after it)
  local s e
  s=$(date +%s%N)
  e=$(DM_BENCH=paint "$1" 2>/dev/null | awk '/paint_ns/ {print $2}')
  echo $(( (e - s) / 100000 )) | sed 's/\(.\)$/.\1/'
}

for prog in "$bin/dm_bench_bare_window" "$bin/dravalon-manager"; do
  start_ms "$prog" >/dev/null # warm the file cache once
  t=$(for i in $(seq "$runs"); do start_ms "$prog"; done | median)
  rss=$(DM_BENCH=rss "$prog" 2>/dev/null | awk '/rss_kb/ {print $2}')
  printf '%-24s first paint %6s ms (median of %s)   RSS %6s kB\n' "$(basename "$prog")" "$t" "$runs" "$rss"
done
