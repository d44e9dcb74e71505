#!/usr/bin/env bash
# Builds the program and every test with AddressSanitizer and
# UndefinedBehaviorSanitizer in a build directory of its own, and runs the
# test suite there but for the X11 terminals: the end-to-end tests run the
# sanitized program.
# Sanitizer reports are written to files rather than to standard error,
# which in an end-to-end test is the terminal under test; any report fails
# the run, whether or not the test that caused it noticed.
set -uo pipefail
cd "$(dirname "$0")/.."

build=build-sanitize
reports=$PWD/$build/sanitizer-reports
# Without the vptr check: it probes memory by writing into a pipe, writes that
# an end-to-end test which counts the program's output would take for output.
sanitizers="-fsanitize=address,undefined -fno-sanitize=vptr -fno-omit-frame-pointer -fno-sanitize-recover=all"

# With clang the two sanitizers share one runtime, which writes every report
# where log_path says; with GCC's two runtimes UBSan's reports would still go
# to standard error.
if ! cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DNEWLINE_TEST_STATIC=OFF \
       -DCMAKE_CXX_FLAGS="$sanitizers" -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" >/dev/null ||
   ! cmake --build "$build" -j "$(nproc)"; then
  echo "sanitize: FAIL: the sanitized build failed"
  exit 1
fi

rm -rf "$reports"
mkdir -p "$reports"
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:strict_string_checks=1:log_path=$reports/report"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$reports/report"

# The packages test checks what the release package depends on, which for a
# sanitized binary includes the sanitizer runtimes. The X11 terminals (label
# x11) show the same bytes that tmux, screen and libvterm read here, at many
# times their cost: the suite stage runs them on the release binary.
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" -E '^install[.]packages$' -LE '^x11$' </dev/null
tests=$?

found=$(find "$reports" -type f | sort)
for report in $found; do
  echo "sanitize: report $report:"
  cat "$report"
done

if [ "$tests" -ne 0 ]; then
  echo "sanitize: FAIL: tests failed under the sanitizers"
  exit 1
fi
if [ -n "$found" ]; then
  echo "sanitize: FAIL: the sanitizers reported errors"
  exit 1
fi
echo "sanitize: PASS"
