#!/usr/bin/env bash
# Benchmark of newline-test: cursor queries per run, bytes the console route
# sends per write and per run against the texts' own bytes and against their
# floor, the sizes of the binaries against their bounds, and the wall time
# and peak memory of a whole run against /bin/true and a static C program
# that only calls printf.
#
#   bench/run.sh [RUNS] [OTHER_BINARY...]
#
# Builds the program (Release) into build-bench/program, the Windows program
# into build-bench/windows as the README's command builds it (where the
# mingw-w64 cross compiler is installed), and the tools into
# build-bench/tools, then reports on the program and on each OTHER_BINARY
# (another build to compare), RUNS start-up runs of each (default 200). The
# report is printed and written, whole, to bench/RESULTS.md with the date,
# the machine and the number of figures past their bound, each marked OVER.
# Set BENCH_BUILD_DIR to build elsewhere; temporary files go to
# TMPDIR. Needs cmake, g++, pkg-config and libvterm-dev
# (scripts/install-deps.sh); not run by the tests.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD_DIR:-$root/build-bench}
runs=${1:-200}
shift $(( $# > 0 ? 1 : 0 ))

cmake -S "$root" -B "$build/program" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build/program" -j "$(nproc)" >/dev/null
windows=
if command -v x86_64-w64-mingw32-g++ >/dev/null; then
  cmake -S "$root" -B "$build/windows" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DBUILD_TESTING=OFF >/dev/null
  cmake --build "$build/windows" -j "$(nproc)" >/dev/null
  windows=$build/windows/newline-test.exe
fi
cmake -S "$root/bench" -B "$build/tools" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build/tools" -j "$(nproc)" >/dev/null

scratch=$(mktemp -d "${TMPDIR:-/tmp}/newline-bench-run.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

stripped_size() {
  strip -o "$scratch/stripped" "$1" && stat -c %s "$scratch/stripped"
}

# "OVER" when a size is past its bound.
past() {
  [ "$1" -le "$2" ] || echo OVER
}

sizes() {
  echo "Binary sizes (bytes)"
  printf '  %-60s %10s %10s %-4s %s\n' "binary" "size" "bound" "" "floor"
  local size
  size=$(stripped_size "$build/program/newline-test")
  printf '  %-60s %10s %10s %-4s %s\n' "$build/program/newline-test (stripped)" "$size" 800000 "$(past "$size" 800000)" \
    "$(stripped_size "$build/tools/printf-only") (static C printf program, stripped)"
  printf '  %-60s %10s %10s %-4s %s\n' "" "" "" "" \
    "$(stripped_size "$build/tools/printf-terminfo") (the same reading terminfo, stripped)"
  if [ -n "$windows" ]; then
    size=$(stat -c %s "$windows")
    printf '  %-60s %10s %10s %s\n' "$windows (as built)" "$size" 250000 "$(past "$size" 250000)"
  fi
  for other in "$@"; do
    printf '  %-60s %10s\n' "$other (stripped)" "$(stripped_size "$other")"
  done
  echo
}

{
  sizes "$@"
  "$build/tools/newline-bench" --runs "$runs" --probe "$build/tools/startup-probe" \
    --floor "$build/tools/printf-only" --floor "$build/tools/printf-terminfo" "$build/program/newline-test" "$@"
} | tee "$scratch/report"

machine="$(uname -srm), $(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //') ($(nproc) threads)"
{
  echo "# Benchmark results"
  echo
  echo "Written by \`bench/run.sh $runs\` on $(date -u '+%Y-%m-%d %H:%M UTC'), $machine,"
  echo "at commit $(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)$(git -C "$root" diff --quiet HEAD -- . ':!bench/RESULTS.md' 2>/dev/null || echo ' with changes')."
  echo "Run it again to bring the figures up to date; they are not edited by hand."
  echo "Figures over their bound: $(grep -o 'OVER' "$scratch/report" | wc -l) (marked OVER)."
  echo
  echo '```'
  cat "$scratch/report"
  echo '```'
} >"$root/bench/RESULTS.md"
