#!/usr/bin/env bash
# Installs, where missing, what the end-to-end cases on X11 terminal
# emulators need (terminal_packages in debian-packages.sh).
set -euo pipefail
# shellcheck source=debian-packages.sh
. "$(dirname "$0")/debian-packages.sh"
install_missing "${terminal_packages[@]}"
