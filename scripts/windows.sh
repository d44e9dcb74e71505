#!/usr/bin/env bash
# The Windows build and its tests under wine:
#   - the packages it needs (scripts/install-windows-deps.sh), where missing;
#   - the program cross-built with mingw-w64 by the README's command, into
#     build-windows/, and checked to be a 64-bit program that needs no DLL
#     but the system's;
#   - the program and its console tests, into build-windows-tests/, run by
#     CTest under wine, in that build's own wine prefix.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

scripts/install-windows-deps.sh

# CMake reads the toolchain file at a build directory's first configure
# only, and would warn at every later one that it went unused.
cmake --no-warn-unused-cli -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DBUILD_TESTING=OFF >/dev/null
cmake --build build-windows -j "$jobs"
exe=build-windows/newline-test.exe
headers=$(x86_64-w64-mingw32-objdump -p "$exe")
grep -q 'file format pei-x86-64' <<<"$headers" || { echo "$exe is not a 64-bit Windows program" >&2; exit 1; }
dlls=$(sed -n 's/^\tDLL Name: //p' <<<"$headers" | tr '\n' ' ')
echo "$exe: x86-64, imports $dlls"
# The system's own DLLs only: no C++ or threads run-time of mingw's.
if grep -qiE 'libstdc|libgcc|libwinpthread' <<<"$dlls"; then
  echo "$exe is not linked statically" >&2
  exit 1
fi

tests=build-windows-tests
cmake --no-warn-unused-cli -S . -B "$tests" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DBUILD_TESTING=ON >/dev/null
cmake --build "$tests" -j "$jobs"
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
prefix_server() { WINEPREFIX=$PWD/$tests/wineprefix "$wineserver" "$@" </dev/null >/dev/null 2>&1; }
# The prefix is made once, before tests start side by side in it. Debian's
# wine64 without wine32 makes its 64-bit half only: the step that would set
# up the 32-bit half starts syswow64\rundll32.exe, which is not there, and
# wine's loader says so (c0000135, whatever WINEDEBUG says). The programs
# here are all 64-bit, so what wine says while it makes the prefix goes to a
# log, shown only when the prefix cannot be made.
if [ ! -d "$tests/wineprefix" ]; then
  if ! "$tests/wine.sh" wineboot --init >"$tests/wineboot.log" 2>&1; then
    cat "$tests/wineboot.log" >&2
    rm -rf "$tests/wineprefix"
    echo "the wine prefix could not be made" >&2
    exit 1
  fi
  # Ended, and waited for: a server still on its way out would refuse the
  # session's server below.
  prefix_server -k || true
  prefix_server -w || true
fi
# Wine's own processes (services.exe, explorer.exe and the rest) start with
# the first program of a session and keep that program's standard streams
# open until the session ends. Started by a test, they would hold CTest's
# pipe from that test, which then runs on, passed, until the whole suite
# has ended, and times out under load. So the session is started here, on
# /dev/null, with a server that stays until the stage ends it; nothing of
# the run outlives the stage.
if ! prefix_server -p; then
  echo "the wine server of $tests/wineprefix could not be started" >&2
  exit 1
fi
trap 'prefix_server -k || true' EXIT
if ! "$tests/wine.sh" wineboot </dev/null >>"$tests/wineboot.log" 2>&1; then
  cat "$tests/wineboot.log" >&2
  echo "the wine session could not be started" >&2
  exit 1
fi
ctest --test-dir "$tests" --output-on-failure -j "$jobs"
