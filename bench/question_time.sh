#!/usr/bin/env bash
# What the cursor question costs on each real terminal: the wall time of a
# whole run with standard input from /dev/null (one question, the pauses
# read no key, and the run ends as soon as nothing is owed), against the
# same run with TERM=dumb, which asks nothing.
#
#   bench/question_time.sh PROGRAM [RUNS]
#
# Each terminal runs RUNS (default 40) runs of each, interleaved, and the
# medians and their difference are printed in milliseconds: tmux, GNU
# screen and dvtm each in a tmux pane of a server of its own, st and
# rxvt-unicode under an Xvfb of their own (skipped where xvfb-run or the
# terminal is missing). Needs tmux, screen, dvtm and bash 5.
set -euo pipefail
program=$(realpath "$1")
runs=${2:-40}
work=$(mktemp -d "${TMPDIR:-/tmp}/question-time.XXXXXX")
socket=$work/tmux
trap 'tmux -S "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

# Runs inside the terminal: times each run with bash's own clock, so that
# no fork of a timer is counted.
cat >"$work/inner.sh" <<'EOF'
program=$1 runs=$2 out=$3
for _ in $(seq "$runs"); do
  for term in "$TERM" dumb; do
    printf '\033[H\033[2J'
    start=$EPOCHREALTIME
    TERM=$term "$program" </dev/null >/dev/null
    end=$EPOCHREALTIME
    echo "$term ${start/./} ${end/./}" >>"$out"
  done
done
touch "$out.done"
EOF

wait_for() {
  for _ in $(seq 1200); do
    [ -e "$1" ] && return 0
    sleep 0.1
  done
  echo "timed out: $1" >&2
  return 1
}

report() {
  local name=$1 out=$2
  awk -v name="$name" '
    { us = ($3 - $2); if ($1 == "dumb") d[nd++] = us; else a[na++] = us }
    function median(v, n,   i, j, t) {
      for (i = 0; i < n; i++) for (j = i + 1; j < n; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
      return n % 2 ? v[(n - 1) / 2] : (v[n / 2 - 1] + v[n / 2]) / 2
    }
    END {
      q = median(a, na); f = median(d, nd)
      printf "  %-16s %10.2f %12.2f %12.2f\n", name, q / 1000, f / 1000, (q - f) / 1000
    }' "$out"
}

# The runs in a tmux pane, through the command that $wrap makes of them.
in_tmux() {
  local name=$1 wrap=$2 out=$work/times-$1
  local runs_there="bash $work/inner.sh $program $runs $out"
  tmux -S "$socket" -f /dev/null new-session -d -x 80 -y 25 -s "$name" "${wrap//RUNS/$runs_there}"
  wait_for "$out.done"
  tmux -S "$socket" kill-session -t "$name" 2>/dev/null || true
  report "$name" "$out"
}

in_x11() {
  local name=$1 out=$work/times-$1
  shift
  command -v xvfb-run >/dev/null && command -v "$1" >/dev/null || return 0
  xvfb-run -a -s "-screen 0 1024x768x24" "$@" -e bash "$work/inner.sh" "$program" "$runs" "$out" \
    >/dev/null 2>&1 &
  wait_for "$out.done"
  wait
  report "$name" "$out"
}

echo "The cursor question: whole runs, stdin from /dev/null, $runs runs each (median ms)"
printf '  %-16s %10s %12s %12s\n' terminal asked "TERM=dumb" difference
in_tmux tmux "RUNS"
in_tmux screen "screen -c /dev/null -q RUNS"
in_tmux dvtm "dvtm 'RUNS'"
in_x11 st st
in_x11 rxvt-unicode urxvt
