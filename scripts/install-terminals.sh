#!/usr/bin/env bash
# Installs, where missing, what the end-to-end cases on X11 terminal
# emulators need: a virtual X server, the X libraries the harness talks to it
# through (XTEST for key presses), the terminals of different lineages, and
# the one font they are all set to, and Mesa's software OpenGL, which kitty
# and Alacritty draw with. Recommended packages are left out: none of them is
# needed under Xvfb, and they triple the download.
set -euo pipefail
packages=(xvfb libx11-dev libxtst-dev libgl1-mesa-dri fonts-dejavu-core stterm rxvt-unicode sakura kitty alacritty)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
