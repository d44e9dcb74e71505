#!/usr/bin/env bash
# Draws the finished screen of a run, as a terminal at 80x25 shows it, into
# docs/newline-test.svg.
#   scripts/picture.sh [BINARY]    (default: build/newline-test)
set -euo pipefail
cd "$(dirname "$0")/.."

binary=$(realpath "${1:-build/newline-test}")
[ -x "$binary" ] || { echo "picture.sh: no program at $binary; build it first" >&2; exit 1; }

work=$(mktemp -d)
socket=$work/tmux
cleanup() {
  tmux -S "$socket" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

cursor() {
  tmux -S "$socket" display-message -p -t run '#{cursor_x},#{cursor_y}'
}

wait_for_cursor() {
  for _ in $(seq 100); do
    [ "$(cursor)" = "$1" ] && return 0
    sleep 0.05
  done
  echo "picture.sh: the run did not reach $2 (cursor at $(cursor))" >&2
  exit 1
}

# Direct colour, so that the picture has the PC's own shades rather than
# some terminal theme's; the pane outlives the program so that the finished
# screen stays to be read.
tmux -S "$socket" -f /dev/null new-session -d -s run -x 80 -y 25 \
  "env -u NO_COLOR COLORTERM=truecolor $(printf %q "$binary"); sleep 60"
# Each pause is answered once the text before it is all on the screen.
wait_for_cursor 74,7 "the first pause"
tmux -S "$socket" send-keys -t run Enter
wait_for_cursor 0,17 "the second pause"
tmux -S "$socket" send-keys -t run Enter
wait_for_cursor 0,21 "its end"

tmux -S "$socket" capture-pane -p -e -t run >"$work/screen"
mkdir -p docs
python3 scripts/screen_svg.py "$(cursor)" <"$work/screen" >docs/newline-test.svg
echo "docs/newline-test.svg"
