#!/usr/bin/env bash
# Benchmark of newline-test: cursor queries per run, bytes the console route
# sends per write and per run against the texts' own bytes, and the wall time
# and peak memory of a whole run against /bin/true.
#
#   bench/run.sh [RUNS] [OTHER_BINARY...]
#
# Builds the program (Release) into build-bench/program and the tools into
# build-bench/tools, then reports on the program and on each OTHER_BINARY
# (another build to compare), RUNS start-up runs of each (default 200).
# Set BENCH_BUILD_DIR to build elsewhere. Needs cmake, g++, pkg-config and
# libvterm-dev (scripts/install-deps.sh); not run by the tests.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD_DIR:-$root/build-bench}
runs=${1:-200}
shift $(( $# > 0 ? 1 : 0 ))

cmake -S "$root" -B "$build/program" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build/program" -j "$(nproc)" >/dev/null
cmake -S "$root/bench" -B "$build/tools" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build/tools" -j "$(nproc)" >/dev/null

exec "$build/tools/newline-bench" --runs "$runs" --probe "$build/tools/startup-probe" \
  "$build/program/newline-test" "$@"
