#!/usr/bin/env bash
# Draws the finished screen of a run, as a terminal at 80x25 shows it, into
# docs/newline-test.svg, once it is the screen that the tests expect.
#   scripts/picture.sh [BINARY [PRINT_EXPECTED_SCREEN]]
#     (default: build/newline-test and the tests' build/tests/e2e/support/print_expected_screen)
set -euo pipefail
cd "$(dirname "$0")/.."

binary=$(realpath "${1:-build/newline-test}")
print_expected_screen=$(realpath "${2:-build/tests/e2e/support/print_expected_screen}")
[ -x "$binary" ] || { echo "picture.sh: no program at $binary; build it first" >&2; exit 1; }
[ -x "$print_expected_screen" ] ||
  { echo "picture.sh: no $print_expected_screen; build with -DBUILD_TESTING=ON first" >&2; exit 1; }
mapfile -t cursors < <("$print_expected_screen" cursors 80 25)

# shellcheck source=../tests/tmux_scratch.sh
. tests/tmux_scratch.sh

on_timeout() {
  echo " (cursor at $(cursor_in run))"
}

# Direct colour, so that the picture has the PC's own shades rather than
# some terminal theme's; the pane outlives the program so that the finished
# screen stays to be read.
tmux -S "$socket" -f /dev/null new-session -d -s run -x 80 -y 25 \
  "env -u NO_COLOR COLORTERM=truecolor $(printf %q "$binary"); sleep 60"
# Each pause is answered once the text before it is all on the screen.
wait_until "the first pause" cursor_at run "${cursors[0]}"
tmux -S "$socket" send-keys -t run Enter
wait_until "the second pause" cursor_at run "${cursors[1]}"
tmux -S "$socket" send-keys -t run Enter
wait_until "its end" cursor_at run "${cursors[2]}"

if [ "$(tmux -S "$socket" capture-pane -p -t run)" != "$("$print_expected_screen" rows 80 25)" ]; then
  echo "picture.sh: the finished screen is not the expected one; no picture drawn" >&2
  exit 1
fi
tmux -S "$socket" capture-pane -p -e -t run >"$work/screen"
mkdir -p docs
python3 scripts/screen_svg.py "$(cursor_in run)" <"$work/screen" >docs/newline-test.svg
echo "docs/newline-test.svg"
