# Sourced by the scripts that install: the Debian packages each part of the
# project needs, and install_missing, which installs those that are missing.
# shellcheck shell=bash
#
# Packages are installed without their recommended packages: none of those
# the project uses is needed, and what is, is named.

# The program's build: a C++20 compiler, CMake and ncurses' terminfo
# library. make is named because only cmake's recommendations would bring it.
# shellcheck disable=SC2034 # the lists are read by the scripts that source this
build_packages=(cmake make g++ libncurses-dev)
# The tests (among them the terminals that run inside tmux: GNU screen,
# dvtm and Emacs' terminal), the sanitizers, the fuzz targets, the manual
# page's checks and the check of every shell file.
test_packages=("${build_packages[@]}" clang libclang-rt-14-dev libgtest-dev libvterm-dev pkgconf tmux screen dvtm emacs-nox
  strace man-db groff-base python3 shellcheck)
# The end-to-end cases on X11 terminal emulators: a virtual X server, the X
# libraries the harness talks to it through (XTEST for key presses), the
# terminals of different lineages, the one font they are all set to, and
# Mesa's software OpenGL with the EGL loader that Alacritty opens it through
# (kitty draws with it too). Their recommended packages would triple the
# download, and none is needed under Xvfb.
terminal_packages=(xvfb libx11-dev libxtst-dev libgl1-mesa-dri libegl1 fonts-dejavu-core stterm rxvt-unicode sakura
  kitty alacritty)
# The Windows cross build and its tests under wine: mingw-w64's C++
# compiler, wine, and the sources of GoogleTest, built for Windows with the
# tests.
windows_packages=(cmake g++-mingw-w64-x86-64-posix wine64 libgtest-dev)

# The builds of other machines (scripts/other-builds.sh): for other
# processors qemu-user and GoogleTest's sources, each processor's
# g++-TRIPLET added by the script for those it builds; for LLVM's C++
# library clang with libc++ and libc++abi. The screens are read in tmux.
cross_packages=(qemu-user-static googletest tmux)
libcxx_packages=(clang libc++-dev libc++abi-dev googletest tmux)

# The packages named that are not installed, one a line.
missing_packages() {
  local package
  for package in "$@"; do
    # Installed, or installed with only its triggers still to run (while
    # another dpkg is at work): in both its files are in place.
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null |
      grep -Eq '^install ok (installed|triggers-pending|triggers-awaited)$' || echo "$package"
  done
}

# Whether this user may install: as root, through sudo without a password,
# or, at a terminal, through sudo once its password is given. Sets `sudo` to
# the command that installs go through.
may_install() {
  sudo=()
  [ "$(id -u)" -eq 0 ] && return 0
  command -v sudo >/dev/null || return 1
  sudo=(sudo -n)
  sudo -n true 2>/dev/null && return 0
  [ -t 0 ] && sudo -v
}

# Tells what installing the packages needs of someone who may, and stops.
cannot_install() {
  echo "Installing needs root or sudo rights. Ask an administrator to install these Debian packages:" >&2
  echo "  apt-get install --no-install-recommends $*" >&2
  exit 1
}

# Installs, where missing, the packages named, with one line that says what
# and how much before it does. The package lists are brought up to date once
# per run, however many scripts install: the first update is handed on to the
# scripts it runs in the environment. apt's and dpkg's progress go to the file
# INSTALL_LOG names (its default is standard output), and are shown when the
# install fails.
install_missing() {
  local missing log=${INSTALL_LOG:-/dev/stdout}
  mapfile -t missing < <(missing_packages "$@")
  [ ${#missing[@]} -eq 0 ] && return 0
  may_install || cannot_install "${missing[@]}"
  if [ -z "${NEWLINE_TEST_APT_UPDATED:-}" ]; then
    "${sudo[@]}" apt-get update -qq >>"$log" 2>&1 || {
      echo "apt-get update failed${INSTALL_LOG:+; its output is in $INSTALL_LOG}" >&2
      return 1
    }
    export NEWLINE_TEST_APT_UPDATED=1
  fi
  local plan count download disk
  # Asked to go on, apt says no: it shows its plan and stops.
  plan=$(LC_ALL=C "${sudo[@]}" apt-get install --assume-no --no-install-recommends "${missing[@]}" 2>&1) || true
  count=$(sed -n 's/.* \([0-9][0-9]*\) newly installed.*/\1/p' <<<"$plan")
  download=$(sed -n 's/^Need to get \([0-9.,]* [kMG]*B\).*/\1/p' <<<"$plan")
  disk=$(sed -n 's/^After this operation, \(.*\) of additional disk space will be used.*/\1/p' <<<"$plan")
  [ "${count:-}" = 1 ] && count="1 package" || count="${count:-?} packages"
  echo "installing ${missing[*]} ($count with what they need: ${download:-0 B} to download," \
    "${disk:-0 B} on disk)${sudo[0]:+ through sudo}"
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" \
    >>"$log" 2>&1 || {
    echo "installing failed${INSTALL_LOG:+; its output is in $INSTALL_LOG}" >&2
    return 1
  }
}
