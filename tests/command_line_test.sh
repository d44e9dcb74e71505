#!/usr/bin/env bash
# The command line's own questions: --help, -h and --version, each as the
# only word, are answered on standard output; every other command line is a
# run, on the composed path whenever any word is given.
#   command_line_test.sh BINARY VERSION answers|failures|terminal|runs
set -euo pipefail

binary=$1
version=$2
what=$3
manual_page=$(dirname "${BASH_SOURCE[0]}")/../man/newline-test.1

# shellcheck source=tmux_scratch.sh
. "$(dirname "${BASH_SOURCE[0]}")/tmux_scratch.sh"
export LC_ALL=C.UTF-8

# Runs the program without a controlling terminal, with standard input a
# pipe that stays open: a run would wait at its first pause, an answer does
# not. Leaves the status in $status, the output in $work/out and $work/err.
answer() {
  rm -f "$work/input"
  mkfifo "$work/input"
  exec 3<>"$work/input"
  status=0
  timeout 10 setsid -w "$binary" "$@" <&3 >"$work/out" 2>"$work/err" || status=$?
  exec 3>&-
  [ "$status" != 124 ] || fail "$* waited for input instead of answering"
}

# Runs the program with the given words in a tmux pane of its own, standard
# input from the given file, and leaves what the program sent to the
# terminal in $work/NAME.bytes, its screen in $work/NAME.screen and its exit
# status in $work/NAME.status; under strace, its writes in $work/NAME.trace.
run_in_pane() {
  local name=$1 input=$2
  shift 2
  local command
  command=$(printf %q "$binary")
  # LeakSanitizer cannot work under ptrace; a sanitized build keeps the rest.
  command="ASAN_OPTIONS=$(printf %q "${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0") strace -qq -e trace=write -e signal=none -y -o $work/$name.trace -- $command"
  # printf with no word to quote would still print one, empty: ''.
  [ $# -eq 0 ] || command+=$(printf ' %q' "$@")
  command+=" <$(printf %q "$input")"
  [ -S "$socket" ] || tmux -S "$socket" -f /dev/null new-session -d -s idle -x 80 -y 25 "sleep 600"
  tmux -S "$socket" new-session -d -s "$name" -x 80 -y 25 \
    "tmux -S $socket wait-for go-$name; $command; echo \$? > $work/$name.status; sleep 60"
  tmux -S "$socket" pipe-pane -O -t "$name" "cat > $work/$name.bytes"
  tmux -S "$socket" wait-for -S "go-$name"
  wait_until "the end of $name" test -s "$work/$name.status"
}

# A run is over on the terminal once its last standard-output line is there
# (its CR CR LF, with the terminal's CR before the LF).
run_ended() {
  local name=$1
  tail -c 45 "$work/$name.bytes" 2>/dev/null |
    cmp -s - <(printf 'Should be 2 lines down and left justified\r\r\r\n')
}

# How many writes the run made to the console device.
console_writes() {
  grep -c '</dev/tty>' "$work/$1.trace" || true
}

case $what in
  answers)
    answer --help
    [ "$status" = 0 ] || fail "--help: exit status $status"
    [ ! -s "$work/err" ] || fail "--help wrote on standard error: $(cat "$work/err")"
    cp "$work/out" "$work/help"
    [ "$(head -n 1 "$work/help")" = "Usage: newline-test [ARGUMENT]..." ] ||
      fail "--help begins: $(head -n 1 "$work/help")"
    for option in "-h, --help" "--version" "man/newline-test.1" "newline-test(1)"; do
      grep -qF -- "$option" "$work/help" || fail "--help does not mention $option"
    done
    # The usage lines are the manual page's synopsis, form for form.
    sed -n -E '/^(Usage|  or): +/!q; s///p' "$work/help" >"$work/usage"
    MANWIDTH=80 man -l "$manual_page" 2>/dev/null | sed -n '/^SYNOPSIS$/,/^$/{/^ /s/^ *//p}' >"$work/synopsis"
    [ -s "$work/synopsis" ] || fail "no synopsis read from $manual_page"
    diff "$work/synopsis" "$work/usage" >/dev/null ||
      fail "--help's usage and the manual page's synopsis differ:
$(diff "$work/synopsis" "$work/usage" || true)"
    [ "$(wc -L <"$work/help")" -le 80 ] || fail "--help is wider than 80 columns"
    [ "$(tail -c 1 "$work/help")" = "" ] || fail "--help does not end with a line feed"

    answer -h
    [ "$status" = 0 ] || fail "-h: exit status $status"
    cmp -s "$work/out" "$work/help" || fail "-h and --help differ"

    answer --version
    [ "$status" = 0 ] || fail "--version: exit status $status"
    [ ! -s "$work/err" ] || fail "--version wrote on standard error: $(cat "$work/err")"
    printf 'newline-test %s\n' "$version" | cmp -s - "$work/out" ||
      fail "--version says: $(cat -A "$work/out")"
    ;;
  failures)
    status=0
    timeout 10 "$binary" --help </dev/null >/dev/full 2>"$work/err" || status=$?
    [ "$status" = 1 ] || fail "--help to a full disk: exit status $status"
    [ "$(cat "$work/err")" = "newline-test: standard output: No space left on device" ] ||
      fail "--help to a full disk says: $(cat "$work/err")"
    status=0
    timeout 10 "$binary" --version </dev/null >&- 2>"$work/err" || status=$?
    [ "$status" = 1 ] || fail "--version with standard output closed: exit status $status"
    [ "$(cat "$work/err")" = "newline-test: standard output: Bad file descriptor" ] ||
      fail "--version with standard output closed says: $(cat "$work/err")"
    ;;
  terminal)
    # At a terminal, with standard input the terminal: the answer comes
    # without a key pressed, and nothing but the text reaches the terminal:
    # no question, no colour, no cursor move.
    for word in --help --version; do
      name=answer${word//-/_}
      run_in_pane "$name" /dev/tty "$word"
      [ "$(cat "$work/$name.status")" = 0 ] || fail "$word at a terminal: exit status $(cat "$work/$name.status")"
      "$binary" "$word" >"$work/expected"
      wait_until "$word on the terminal" cmp -s <(sed 's/$/\r/' "$work/expected") "$work/$name.bytes"
      tmux -S "$socket" capture-pane -p -t "$name" >"$work/$name.screen"
      diff <(cat "$work/expected") <(head -n "$(wc -l <"$work/expected")" "$work/$name.screen") >/dev/null ||
        fail "$word: screen differs:
$(diff "$work/expected" "$work/$name.screen" || true)"
    done
    ;;
  runs)
    # The two console paths send the same bytes in the same writes, one
    # for each text: whatever the words, a run is a run, not an answer.
    run_in_pane composed /dev/null x
    run_in_pane character_at_a_time /dev/null
    wait_until "the composed run" run_ended composed
    wait_until "the character-at-a-time run" run_ended character_at_a_time
    cmp -s "$work/composed.bytes" "$work/character_at_a_time.bytes" ||
      fail "the character-at-a-time run sent other bytes than the composed one"
    [ "$(console_writes character_at_a_time)" = "$(console_writes composed)" ] ||
      fail "the character-at-a-time run made $(console_writes character_at_a_time) console writes, the composed one $(console_writes composed)"
    index=0
    while IFS= read -r line; do
      index=$((index + 1))
      words=()
      eval "words=($line)"
      name=words$index
      run_in_pane "$name" /dev/null "${words[@]}"
      [ "$(cat "$work/$name.status")" = 0 ] || fail "$line: exit status $(cat "$work/$name.status")"
      wait_until "the run with $line" run_ended "$name"
      cmp -s "$work/composed.bytes" "$work/$name.bytes" ||
        fail "$line: not the composed run; the terminal got:
$(cat -v "$work/$name.bytes" | head -c 600)"
      [ "$(console_writes "$name")" = "$(console_writes composed)" ] ||
        fail "$line: not the composed run: $(console_writes "$name") console writes"
      tmux -S "$socket" kill-session -t "$name"
    done <<'LINES'
--help x
x --help
-h -h
--version --version
--help --version
--HELP
-help
--helpx
--hel
help
-H
-v
-V
--
''
LINES
    ;;
  *)
    fail "unknown check $what"
    ;;
esac
