#!/usr/bin/env bash
# Builds the program and runs it, on a machine that may have nothing of its
# build yet: installs what the build needs where it is missing (CMake, make,
# g++ and ncurses' terminfo library, through sudo unless run as root), then
# configures and builds a Release build in build/ and runs
# ./build/newline-test with the arguments given.
#
#   scripts/run.sh [ARGUMENT...]
#
# apt's progress, when anything is installed, is kept in build/install.log,
# the build's output in build/build.log.
#
# The program's screen is the point of the run, and it starts wherever the
# cursor stands: at a terminal the note that the build is under way is taken
# back once the build is done (backspaces, spaces, backspaces, which every
# terminal takes), so the program starts where it would have, had it been
# run by itself. Only the line that says what is installed stays.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=debian-packages.sh
. scripts/debian-packages.sh

mkdir -p build
INSTALL_LOG=build/install.log install_missing "${build_packages[@]}"
note="building the program in build/"
if [ -t 2 ]; then
  printf '%s' "$note" >&2
else
  echo "$note (its output: build/build.log)" >&2
fi
{ cmake -S . -B build -DCMAKE_BUILD_TYPE=Release && cmake --build build -j "$(nproc)" --target newline-test; } \
  >build/build.log 2>&1 || {
  [ ! -t 2 ] || echo >&2
  cat build/build.log >&2
  exit 1
}
back=${note//?/$'\b'}
[ ! -t 2 ] || printf '%s' "$back${note//?/ }$back" >&2
exec ./build/newline-test "$@"
