#!/usr/bin/env bash
# Installs the Debian packages that the Windows cross build and its tests
# under wine need (windows_packages in debian-packages.sh), where missing.
set -euo pipefail
# shellcheck source=debian-packages.sh
. "$(dirname "$0")/debian-packages.sh"
install_missing "${windows_packages[@]}"
