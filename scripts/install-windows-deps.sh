#!/usr/bin/env bash
# Installs the Debian packages that the Windows cross build and its tests
# under wine need, where missing: mingw-w64's C++ compiler, wine, and the
# sources of GoogleTest, built for Windows with the tests.
set -euo pipefail
packages=(cmake g++-mingw-w64-x86-64-posix wine64 libgtest-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
