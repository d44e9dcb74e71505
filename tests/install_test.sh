#!/usr/bin/env bash
# What `cmake --install` and CPack make of the build.
#   install_test.sh tree|manual|packages SOURCE_DIR BUILD_DIR
set -euo pipefail

what=$1
source_dir=$2
build_dir=$3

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
    check_platform "$prefix"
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
  packages)
    cpack --config "$build_dir/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
      fail "cpack failed:
$(cat "$work/cpack.log")"
    deb=$(find "$work" -maxdepth 1 -name 'newline-test_*.deb')
    tgz=$(find "$work" -maxdepth 1 -name 'newline-test-*.tar.gz')
    [ -n "$deb" ] || fail "no Debian package among those made: $(ls "$work")"
    [ -n "$tgz" ] || fail "no tarball among the packages made: $(ls "$work")"
    dpkg-deb -x "$deb" "$work/deb"
    check_installed "$work/deb/usr" "Debian package"
    [ ! -e "$work/deb/usr/include" ] || fail "the Debian package holds the platform's headers"
    [ ! -e "$work/deb/usr/lib" ] || fail "the Debian package holds the platform's libraries"
    [ "$(dpkg-deb -f "$deb" Package)" = newline-test ] || fail "Debian package name: $(dpkg-deb -f "$deb" Package)"
    # The program is linked statically: the package needs no other.
    [ -z "$(dpkg-deb -f "$deb" Depends)" ] || fail "Debian package depends on: $(dpkg-deb -f "$deb" Depends)"
    mkdir "$work/tgz"
    tar -xzf "$tgz" -C "$work/tgz"
    check_installed "$work/tgz/$(basename "$tgz" .tar.gz)" tarball
    [ ! -e "$work/tgz/$(basename "$tgz" .tar.gz)/include" ] || fail "the tarball holds the platform's headers"
    ;;
  *)
    fail "unknown check $what"
    ;;
esac
