#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, where missing:
# those of the program's build, the tests' and the X11 terminals'.
set -euo pipefail
scripts=$(dirname "$0")
# shellcheck source=debian-packages.sh
. "$scripts/debian-packages.sh"
install_missing "${test_packages[@]}" "${terminal_packages[@]}"
