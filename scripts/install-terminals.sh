#!/usr/bin/env bash
# Installs, where missing, what the end-to-end cases on X11 terminal
# emulators need: a virtual X server, the X libraries the harness talks to it
# through (XTEST for key presses), the terminals of different lineages, and
# the one font they are all set to, and Mesa's software OpenGL, which kitty
# and Alacritty draw with. Their recommended packages would triple the
# download, and none is needed under Xvfb.
set -euo pipefail
. "$(dirname "$0")/debian-packages.sh"
install_missing xvfb libx11-dev libxtst-dev libgl1-mesa-dri fonts-dejavu-core stterm rxvt-unicode sakura kitty alacritty
