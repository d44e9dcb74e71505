#!/usr/bin/env bash
# What `cmake --install` and CPack make of the build, and how the binary is
# hardened.
#   install_test.sh tree|manual|archive SOURCE_DIR BUILD_DIR
#   install_test.sh hardening SOURCE_DIR BUILD_DIR BINARY static-pie|static|dynamic OBJECT...
set -euo pipefail

what=$1
source_dir=$2
build_dir=$3
shift 3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C.UTF-8

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# What every installation of the program holds under its prefix: the
# stripped program, the manual page compressed as Debian's policy asks, and
# the licence; the installed tree holds the platform's development files
# too, in folders of their own, which check_platform checks.
check_installed() {
  local root=$1 where=$2
  local files
  files=$(cd "$root" && find . -type f -not -path './include/newline-test/*' -not -path './lib/newline-test/*' \
    -not -path './lib/cmake/newline-test-platform/*' | sort)
  [ "$files" = $'./bin/newline-test\n./share/doc/newline-test/copyright\n./share/man/man1/newline-test.1.gz' ] ||
    fail "$where holds:
$files"
  [ -x "$root/bin/newline-test" ] || fail "$where: bin/newline-test is not executable"
  ! readelf -S "$root/bin/newline-test" | grep -qE '[.](symtab|debug_)' ||
    fail "$where: bin/newline-test is not stripped"
  local page=$root/share/man/man1/newline-test.1.gz
  gzip -dc "$page" | cmp -s "$source_dir/man/newline-test.1" - ||
    fail "$where: the manual page is not man/newline-test.1, gzipped"
  # gzip -9n: maximum compression (XFL 2), and no file name (FLG bit 3) or
  # time stamp (MTIME) in the header.
  local header
  header=$(od -An -tx1 -N10 "$page" | tr -d ' \n')
  # Magic, deflate and no flags; a zero time; XFL.
  [ "${header:0:18}" = 1f8b08000000000002 ] ||
    fail "$where: the manual page's gzip header is $header, not that of gzip -9n"
  cmp -s "$source_dir/LICENSE" "$root/share/doc/newline-test/copyright" ||
    fail "$where: share/doc/newline-test/copyright is not LICENSE"
}

# The platform for programs of one's own: its three public headers as they
# are in the source, its archives and start-up objects, and its CMake
# package. tests/own_program builds on such a copy.
check_platform() {
  local root=$1 header
  [ "$(cd "$root/include/newline-test" && find . -type f | sort)" = $'./conio.h\n./dos.h\n./textio.h' ] ||
    fail "include/newline-test holds: $(cd "$root/include/newline-test" && find . -type f)"
  for header in conio.h dos.h textio.h; do
    cmp -s "$source_dir/platform/include/$header" "$root/include/newline-test/$header" ||
      fail "include/newline-test/$header is not platform/include/$header"
  done
  [ -f "$root/lib/newline-test/libplatform.a" ] || fail "no lib/newline-test/libplatform.a"
  [ -n "$(find "$root/lib/newline-test" -name 'startup.cpp.o')" ] || fail "no start-up object under lib/newline-test"
  [ -f "$root/lib/cmake/newline-test-platform/newline-test-platform-config.cmake" ] ||
    fail "no CMake package under lib/cmake/newline-test-platform"
}

case $what in
  tree)
    prefix=$work/prefix
    cmake --install "$build_dir" --prefix "$prefix" --strip >/dev/null
    check_installed "$prefix" "installed tree"
    # A distribution's build leaves the platform out (NEWLINE_TEST_INSTALL_PLATFORM).
    if grep -qx 'NEWLINE_TEST_INSTALL_PLATFORM:BOOL=OFF' "$build_dir/CMakeCache.txt"; then
      [ ! -e "$prefix/include" ] || fail "the platform's headers were installed although left out"
      [ ! -e "$prefix/lib" ] || fail "the platform's libraries were installed although left out"
    else
      check_platform "$prefix"
    fi
    [ "$(man -M "$prefix/share/man" -w newline-test)" = "$prefix/share/man/man1/newline-test.1.gz" ] ||
      fail "man does not find the page under the prefix"
    # The installed program runs a whole test: without a terminal and with
    # standard input at its end, it neither waits nor fails.
    status=0
    setsid -w env TERM=dumb "$prefix/bin/newline-test" </dev/null >"$work/out" 2>"$work/console" || status=$?
    [ "$status" = 0 ] || fail "installed program ended with status $status"
    [ "$(wc -c <"$work/out")" = 167 ] || fail "standard output holds $(wc -c <"$work/out") bytes, not 167"
    ;;
  manual)
    page=$source_dir/man/newline-test.1
    groff -man -Tutf8 -ww -z "$page" 2>"$work/groff" || fail "groff failed"
    [ ! -s "$work/groff" ] || fail "groff warns:
$(cat "$work/groff")"
    MANWIDTH=80 man --warnings -l "$page" >"$work/page" 2>"$work/man" || fail "man failed"
    [ ! -s "$work/man" ] || fail "man warns:
$(cat "$work/man")"
    width=$(wc -L <"$work/page")
    [ "$width" -le 80 ] || fail "rendered page is $width columns wide:
$(awk 'length > 80' "$work/page")"
    for heading in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" ENVIRONMENT; do
      grep -qx "$heading" "$work/page" || fail "no section $heading"
    done
    for variable in TERM COLORTERM NO_COLOR; do
      grep -qE "^ +$variable( |$)" "$work/page" || fail "ENVIRONMENT does not describe $variable"
    done
    ;;
  archive)
    cpack --config "$build_dir/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
      fail "cpack failed:
$(cat "$work/cpack.log")"
    # Named for the processor that the binary runs on.
    machine=$(readelf -h "$build_dir/newline-test" | sed -n 's/^ *Machine: *//p')
    case $machine in
      *X86-64*) processor=x86_64 ;;
      *AArch64*) processor=aarch64 ;;
      *ARM*) processor=arm ;;
      *S/390*) processor=s390x ;;
      *) processor=$machine ;;
    esac
    tgz=$(find "$work" -maxdepth 1 -name "newline-test-*-linux-$processor*.tar.gz")
    [ -n "$tgz" ] || fail "no archive for $processor ($machine) among: $(ls "$work")"
    mkdir "$work/tgz"
    tar -xzf "$tgz" -C "$work/tgz"
    check_installed "$work/tgz/$(basename "$tgz" .tar.gz)" archive
    [ ! -e "$work/tgz/$(basename "$tgz" .tar.gz)/include" ] || fail "the archive holds the platform's headers"
    [ ! -e "$work/tgz/$(basename "$tgz" .tar.gz)/lib" ] || fail "the archive holds the platform's libraries"
    # Every file's time is the commit's, wherever and whenever it is built.
    if commit_time=$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null) && [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
      times=$(tar -tvzf "$tgz" --full-time --utc | awk '{print $4 " " $5}' | sort -u)
      expected=$(date -u -d "@$commit_time" '+%Y-%m-%d %H:%M:%S')
      [ "$times" = "$expected" ] || fail "the archive's times are
$times
not the commit's, $expected"
    fi
    ;;
  hardening)
    binary=$1
    linking=$2
    shift 2
    readelf -hlWd "$binary" >"$work/elf"
    # Position-independent, but where the C library cannot start a static
    # one.
    if [ "$linking" = static ]; then
      grep -q 'Type: *EXEC' "$work/elf" || fail "$binary: $(grep 'Type:' "$work/elf")"
    else
      grep -q 'Type: *DYN' "$work/elf" || fail "$binary is not position-independent: $(grep 'Type:' "$work/elf")"
    fi
    if [ "$linking" != dynamic ]; then
      ! grep -qE 'INTERP|\(NEEDED\)' "$work/elf" || fail "$binary is not static:
$(grep -E 'INTERP|NEEDED' "$work/elf")"
    else
      grep -q 'Shared library: \[libtinfo[.]so[.]6\]' "$work/elf" || fail "$binary is not linked to libtinfo.so.6"
    fi
    grep -q GNU_RELRO "$work/elf" || fail "$binary has no read-only relocations (GNU_RELRO)"
    # A static program at a fixed address has no dynamic section to bind.
    [ "$linking" = static ] || grep -qE '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' "$work/elf" ||
      fail "$binary binds lazily (no BIND_NOW)"
    grep -q 'GNU_STACK.* RW ' "$work/elf" || fail "$binary's stack is executable"
    # Code alone in the executable segment: the read-only data, which holds
    # no instructions, in one of its own. Each program header as its index
    # and flags (the words between the sizes and the alignment).
    readelf -lW "$binary" >"$work/segments"
    headers=$(awk '/^Program Headers:/ {on = 1; next} on && /^$/ {exit}
                   on && $2 ~ /^0x/ {flags = ""; for (i = 7; i < NF; i++) flags = flags $i;
                                     printf "%02d %s %s\n", n++, $1, flags}' "$work/segments")
    ! grep -qE '^[0-9]+ LOAD .*W.*E|^[0-9]+ LOAD .*E.*W' <<<"$headers" ||
      fail "$binary has a segment both writable and executable"
    while read -r index; do
      mapped=$(sed -n '/Section to Segment mapping/,$p' "$work/segments" | awk -v i="$index" '$1 == i')
      ! grep -qE '[.]rodata|[.]eh_frame' <<<"$mapped" || fail "read-only data is executable:$mapped"
    done < <(awk '$2 == "LOAD" && $3 ~ /E/ {print $1}' <<<"$headers")
    # What the objects call: the stack protector's check and FORTIFY's
    # checked functions.
    nm -u "$@" >"$work/calls" 2>/dev/null || fail "nm cannot read the objects: $*"
    grep -qw __stack_chk_fail "$work/calls" || fail "no object is built with the stack protector"
    grep -qE '__[a-z]+_chk$' "$work/calls" || fail "no object calls a FORTIFY function"
    ;;
  *)
    fail "unknown check $what"
    ;;
esac
