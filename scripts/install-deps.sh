#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, where missing.
# make is named because only cmake's recommendations would bring it.
set -euo pipefail
scripts=$(dirname "$0")
. "$scripts/debian-packages.sh"
install_missing cmake make g++ clang libclang-rt-14-dev libgtest-dev libvterm-dev libncurses-dev pkgconf tmux \
  screen strace man-db groff-base python3
# The X11 terminals of the end-to-end cases, and what runs them.
"$scripts/install-terminals.sh"
