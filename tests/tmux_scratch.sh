# shellcheck shell=bash
# Sourced by the shell tests and scripts/picture.sh: a scratch directory
# $work, the socket $socket in it for a tmux server of the script's own (so
# that runs side by side never meet), both taken away at exit; fail, which
# ends the script with a message; wait_until, a bounded wait; and where the
# cursor stands in a pane.
work=$(mktemp -d)
socket=$work/tmux
cleanup() {
  tmux -S "$socket" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Polls the command, for at most 10 seconds, until it succeeds; otherwise
# fails with what was waited for and what the script's own `on_timeout`
# adds, where it has one.
wait_until() {
  local what=$1
  shift
  for _ in $(seq 200); do
    "$@" && return 0
    sleep 0.05
  done
  fail "timed out waiting for $what$(! declare -F on_timeout >/dev/null || on_timeout)"
}

# The cursor in the pane, as column,row from 0,0.
cursor_in() {
  tmux -S "$socket" display-message -p -t "$1" '#{cursor_x},#{cursor_y}'
}

# Whether the cursor in the pane stands at column,row.
cursor_at() {
  [ "$(cursor_in "$1")" = "$2" ]
}
