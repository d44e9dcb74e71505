#!/usr/bin/env bash
# The program built as other machines build it, each build checked against
# the release build (build/, which scripts/test.sh makes first):
#   arm64   cross-built with Debian's g++, run under qemu-user: 64-bit
#           little-endian, another code generation;
#   armhf   the same for 32-bit ARM: 32-bit size_t, long and pointers, and a
#           plain char that is unsigned;
#   s390x   the same for 64-bit big-endian;
#   libc++  built on this machine with clang++ and LLVM's libc++ in place of
#           GNU libstdc++.
# For each, in build-TARGET/: the program and the unit tests (those of the
# core and of the terminal's description), the unit tests run (under qemu
# for another processor) and the binary's hardening read from its headers
# and its objects' symbols; then the finished 80x25 screen of both console
# paths in tmux, every cell with its colours and attributes, must be the
# same as the release build's.
#
#   scripts/other-builds.sh [TARGET...]      default: arm64 armhf s390x libc++
#
# Installs what it needs where missing: the cross compilers, qemu-user,
# clang and libc++, and GoogleTest's sources (built for each target: the
# installed GoogleTest is built for amd64 and libstdc++). Each processor's
# ncurses (libncurses-dev:ARCH) is downloaded with apt and unpacked into the
# build's own sysroot, build-ARCH/sysroot, not installed, so that the
# system's own C library never has to be at the target's version; apt needs
# ARCH among dpkg's architectures for that, and it is added where missing.
# The last line counts the unit tests and the screens that passed and
# failed.
set -uo pipefail
cd "$(dirname "$0")/.." || exit
# shellcheck source=debian-packages.sh
. scripts/debian-packages.sh

targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(arm64 armhf s390x libc++)
reference=build/newline-test
print_expected_screen=build/tests/e2e/support/print_expected_screen
passed=0
failed=0
summary() {
  echo "other-builds: $passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}

for tool in "$reference" "$print_expected_screen"; do
  [ -x "$tool" ] || { echo "other-builds: FAIL: no $tool: build the release preset first" >&2; failed=1; summary; exit; }
done

# What each processor is to the toolchain, qemu and CMake.
triplet_of() {
  case $1 in
    arm64) echo aarch64-linux-gnu ;;
    armhf) echo arm-linux-gnueabihf ;;
    s390x) echo s390x-linux-gnu ;;
    *) return 1 ;;
  esac
}
qemu_of() {
  case $1 in
    arm64) echo qemu-aarch64-static ;;
    armhf) echo qemu-arm-static ;;
    s390x) echo qemu-s390x-static ;;
  esac
}
processor_of() {
  case $1 in
    arm64) echo aarch64 ;;
    armhf) echo arm ;;
    s390x) echo s390x ;;
  esac
}

wanted=()
architectures=()
for target in "${targets[@]}"; do
  if [ "$target" = libc++ ]; then
    wanted+=("${libcxx_packages[@]}")
  elif triplet=$(triplet_of "$target"); then
    [ ${#architectures[@]} -gt 0 ] || wanted+=("${cross_packages[@]}")
    architectures+=("$target")
    wanted+=("g++-$triplet")
  else
    echo "other-builds: FAIL: unknown target $target" >&2
    failed=1
    summary
    exit
  fi
done
install_missing "${wanted[@]}" || { failed=1; summary; exit; }

# Each processor's ncurses, into its sysroot. apt downloads a package of an
# architecture only once dpkg knows that architecture and the lists have it.
missing_architectures=()
for arch in "${architectures[@]}"; do
  dpkg --print-foreign-architectures | grep -qx "$arch" || missing_architectures+=("$arch")
done
if [ ${#missing_architectures[@]} -gt 0 ]; then
  may_install || {
    echo "Downloading other processors' packages needs root or sudo rights. Ask an administrator to run:" >&2
    echo "  dpkg --add-architecture ARCH (for each of ${missing_architectures[*]}) && apt-get update" >&2
    exit 1
  }
  for arch in "${missing_architectures[@]}"; do
    "${sudo[@]}" dpkg --add-architecture "$arch"
  done
  echo "other-builds: added ${missing_architectures[*]} to dpkg's architectures, for apt to download their packages"
  "${sudo[@]}" apt-get update -qq >>"${INSTALL_LOG:-/dev/stdout}" 2>&1 || {
    echo "other-builds: FAIL: apt-get update" >&2
    failed=1
    summary
    exit
  }
fi

# shellcheck source=../tests/tmux_scratch.sh
. tests/tmux_scratch.sh
mapfile -t cursors < <("$print_expected_screen" cursors 80 25)

# A whole run in tmux at 80x25, each pause answered once the text before it
# is on the screen; prints the finished screen, every cell's colours and
# attributes written out, after the exit status.
finished_screen() {
  local session=run$RANDOM
  rm -f "$work/status"
  tmux -S "$socket" -f /dev/null new-session -d -s "$session" -x 80 -y 25 \
    "tmux -S $socket wait-for go-$session; $*; echo \$? > $work/status; sleep 60"
  tmux -S "$socket" wait-for -S "go-$session"
  wait_until "the first pause" cursor_at "$session" "${cursors[0]}"
  tmux -S "$socket" send-keys -t "$session" Enter
  wait_until "the second pause" cursor_at "$session" "${cursors[1]}"
  tmux -S "$socket" send-keys -t "$session" Enter
  wait_until "the end of the run" test -s "$work/status"
  echo "status $(cat "$work/status"), cursor $(cursor_in "$session")"
  tmux -S "$socket" capture-pane -p -e -t "$session"
  tmux -S "$socket" kill-session -t "$session"
}

declare -A expected
for path in character_at_a_time composed; do
  words=""
  [ "$path" = character_at_a_time ] || words=" composed"
  expected[$path]=$( (finished_screen "$reference$words") )
done

# Configures and builds one target into build-TARGET/; sets `run`, the
# command that runs one of its programs here.
build_target() {
  local target=$1 build=build-$1
  local triplet qemu sysroot
  local settings=(-DBUILD_TESTING=ON -DNEWLINE_TEST_TERMINAL_TESTS=OFF)
  if [ "$target" = libc++ ]; then
    run=""
    # GoogleTest built with the tests, against libc++ too.
    settings+=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS=-stdlib=libc++
      -DCMAKE_EXE_LINKER_FLAGS=-stdlib=libc++ -DNEWLINE_TEST_GOOGLETEST_SOURCES=ON)
  else
    triplet=$(triplet_of "$target")
    qemu=$(qemu_of "$target")
    run="$qemu -L /usr/$triplet"
    sysroot=$build/sysroot
    if [ ! -e "$sysroot/usr/lib/$triplet/libtinfo.a" ]; then
      rm -rf "$sysroot" "$build/download"
      mkdir -p "$build/download"
      if ! (cd "$build/download" && apt-get download -q "libncurses-dev:$target") >>"${INSTALL_LOG:-/dev/stdout}" 2>&1; then
        echo "other-builds: FAIL: $target: libncurses-dev:$target could not be downloaded" >&2
        return 1
      fi
      dpkg-deb -x "$build"/download/libncurses-dev_*.deb "$sysroot" || return 1
    fi
    # The target's libraries and headers are found in its sysroot alone,
    # and the programs the build runs on this machine.
    settings+=(-DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR="$(processor_of "$target")"
      -DCMAKE_CXX_COMPILER="$triplet-g++" -DCMAKE_CROSSCOMPILING_EMULATOR="$qemu;-L;/usr/$triplet"
      -DCMAKE_FIND_ROOT_PATH="$PWD/$sysroot" -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=NEVER
      -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY
      -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=ONLY)
  fi
  mkdir -p "$build"
  cmake -S . -B "$build" "${settings[@]}" >"$build/configure.log" 2>&1 || {
    cat "$build/configure.log"
    return 1
  }
  cmake --build "$build" -j "$(nproc)" --target newline-test platform_tests terminal_description_tests
}

for target in "${targets[@]}"; do
  build=build-$target
  echo "== $target"
  if ! build_target "$target"; then
    echo "other-builds: FAIL: $target: the build failed" >&2
    failed=$((failed + 1))
    continue
  fi
  file_type=$(readelf -h "$build/newline-test" | sed -n 's/^ *\(Class\|Data\|Machine\|Type\): *//p' | paste -sd ' ')
  echo "$build/newline-test: $file_type"

  ctest --test-dir "$build" -R '^(unit|terminfo)[.]|^install[.]hardening$' -j "$(nproc)" --output-on-failure \
    --no-tests=error \
    >"$build/unit.log" 2>&1
  grep -v ' Passed ' "$build/unit.log" | grep -vE '^ +Start|^Test project|^$'
  if [[ $(grep -E '^[0-9]+% tests passed' "$build/unit.log") =~ ([0-9]+)\ tests?\ failed\ out\ of\ ([0-9]+) ]]; then
    passed=$((passed + BASH_REMATCH[2] - BASH_REMATCH[1]))
    failed=$((failed + BASH_REMATCH[1]))
  else
    failed=$((failed + 1))
  fi

  for path in character_at_a_time composed; do
    words=""
    [ "$path" = character_at_a_time ] || words=" composed"
    actual=$( (finished_screen "${run:+$run }$build/newline-test$words") )
    if [ "$actual" = "${expected[$path]}" ]; then
      echo "other-builds: $target: $path: the finished screen is the release build's"
      passed=$((passed + 1))
    else
      {
        echo "other-builds: FAIL: $target: $path: the finished screen differs from the release build's:"
        diff <(echo "${expected[$path]}") <(echo "$actual") | cat -v
      } >&2
      failed=$((failed + 1))
    fi
  done
done
summary
