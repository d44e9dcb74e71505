#!/usr/bin/env bash
# Installs the Debian packages that the Windows cross build and its tests
# under wine need, where missing: mingw-w64's C++ compiler, wine, and the
# sources of GoogleTest, built for Windows with the tests.
set -euo pipefail
. "$(dirname "$0")/debian-packages.sh"
install_missing cmake g++-mingw-w64-x86-64-posix wine64 libgtest-dev
