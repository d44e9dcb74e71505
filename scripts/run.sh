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
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=debian-packages.sh
. scripts/debian-packages.sh

mkdir -p build
INSTALL_LOG=build/install.log install_missing "${build_packages[@]}"
echo "building the program in build/ (its output: build/build.log)"
{ cmake -S . -B build -DCMAKE_BUILD_TYPE=Release && cmake --build build -j "$(nproc)" --target newline-test; } \
  >build/build.log 2>&1 || {
  cat build/build.log >&2
  exit 1
}
exec ./build/newline-test "$@"
