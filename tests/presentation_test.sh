#!/usr/bin/env bash
# The finished screen of a whole run in tmux at 80x25, with the environment
# that turns colours or control sequences off, compared with the expected
# screen that the suites use, as print_expected_screen prints it.
#   presentation_test.sh BINARY PRINT_EXPECTED_SCREEN no_color|plain [ARGUMENT...]
set -euo pipefail

binary=$1
print_expected_screen=$2
case_name=$3
shift 3

# shellcheck source=tmux_scratch.sh
. "$(dirname "${BASH_SOURCE[0]}")/tmux_scratch.sh"

case $case_name in
  no_color) environment="NO_COLOR=1 COLORTERM=truecolor" ;;
  plain) environment="TERM=dumb" ;;
  *) fail "unknown case $case_name" ;;
esac

on_timeout() {
  echo "; cursor at $(cursor_in run), screen:"
  tmux -S "$socket" capture-pane -p -t run
}

screen_holds() {
  tmux -S "$socket" capture-pane -p -t run | grep -qF -- "$1"
}

# The program starts only once the pane's output is being recorded, and the
# pane outlives it so that the finished screen stays to be read.
# (printf with no word to quote would still print one, empty: '', which
# would make every run a composed one.)
quoted_arguments=""
[ $# -eq 0 ] || quoted_arguments=$(printf ' %q' "$@")
tmux -S "$socket" -f /dev/null new-session -d -s run -x 80 -y 25 \
  "tmux -S $socket wait-for go; env $environment $(printf %q "$binary")$quoted_arguments; echo \$? > $work/status; sleep 60"
tmux -S "$socket" pipe-pane -O -t run "cat > $work/bytes"
tmux -S "$socket" wait-for -S go

# Where the cursor stands at pause 1, pause 2 and the end.
mapfile -t cursors < <("$print_expected_screen" cursors 80 25)
[ "${#cursors[@]}" = 3 ] || fail "no expected cursors from $print_expected_screen"

# Each pause is answered once the text before it is all on the screen, so
# that the echo of Enter lands where a user's would.
wait_until "the first pause" cursor_at run "${cursors[0]}"
tmux -S "$socket" send-keys -t run Enter
wait_until "the second pause" cursor_at run "${cursors[1]}"
tmux -S "$socket" send-keys -t run Enter
wait_until "the end of the run" test -s "$work/status"

[ "$(cat "$work/status")" = 0 ] || fail "exit status $(cat "$work/status")"
cursor_at run "${cursors[2]}" || fail "cursor at $(cursor_in run), not ${cursors[2]}"

expected=$("$print_expected_screen" rows 80 25)
actual=$(tmux -S "$socket" capture-pane -p -t run)
[ "$actual" = "$expected" ] || fail "screen differs:
$(diff <(echo "$expected") <(echo "$actual") || true)"

case $case_name in
  no_color)
    # With -e tmux writes out every colour and attribute of the cells.
    if tmux -S "$socket" capture-pane -p -e -t run | grep -q $'\e'; then
      fail "colour or attributes on the screen:
$(tmux -S "$socket" capture-pane -p -e -t run | grep $'\e' | cat -v)"
    fi
    ;;
  plain)
    wait_until "the recorded output" screen_holds "Should be 2 lines down and left justified"
    wait_until "the recorded output" grep -qF "justified"$'\r\r' "$work/bytes"
    if LC_ALL=C grep -q $'[\x01-\x09\x0b\x0c\x0e-\x1f\x7f]' "$work/bytes"; then
      fail "control bytes other than CR and LF sent:
$(LC_ALL=C grep -o $'.\\{0,10\\}[\x01-\x09\x0b\x0c\x0e-\x1f\x7f].\\{0,10\\}' "$work/bytes" | cat -v | head)"
    fi
    ;;
esac
