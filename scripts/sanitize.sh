#!/usr/bin/env bash
# Builds the program and every test with AddressSanitizer and
# UndefinedBehaviorSanitizer in a build directory of its own, and runs the
# test suite there but for the X11 terminals: the end-to-end tests run the
# sanitized program. The presets named "sanitize" (CMakePresets.json) say
# how; the test preset writes CTest's results to
# build-sanitize/test-results.xml.
#
# Built with clang, and without the vptr check: it probes memory by writing
# into a pipe, writes that an end-to-end test which counts the program's
# output would take for output. With clang the two sanitizers share one
# runtime, which writes every report where log_path says; with GCC's two
# runtimes UBSan's reports would still go to standard error.
#
# Sanitizer reports are written to files (build-sanitize/sanitizer-report.*)
# rather than to standard error, which in an end-to-end test is the terminal
# under test; any report fails the run, whether or not the test that caused
# it noticed. Left out of the suite:
#   - the cases of a failing poll (PollFails): they start the program with
#     no descriptor left to open, without which the sanitizers' runtime
#     cannot start, so they could only be skipped;
#   - the X11 terminals (label x11): they show the same bytes that tmux,
#     screen and libvterm read here, at many times their cost; the suite
#     stage runs them on the release binary.
set -uo pipefail
cd "$(dirname "$0")/.." || exit

build="build-sanitize"
if ! cmake --preset sanitize >/dev/null || ! cmake --build --preset sanitize -j "$(nproc)"; then
  echo "sanitize: FAIL: the sanitized build failed" >&2
  exit 1
fi

rm -f "$build"/sanitizer-report.*
ctest --preset sanitize -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}" </dev/null
tests=$?

found=$(find "$build" -maxdepth 1 -name 'sanitizer-report.*' | sort)
for report in $found; do
  echo "sanitize: report $report:" >&2
  cat "$report" >&2
done

if [ "$tests" -ne 0 ]; then
  echo "sanitize: FAIL: tests failed under the sanitizers" >&2
  exit 1
fi
if [ -n "$found" ]; then
  echo "sanitize: FAIL: the sanitizers reported errors" >&2
  exit 1
fi
echo "sanitize: PASS"
