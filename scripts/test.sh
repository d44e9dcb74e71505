#!/usr/bin/env bash
# Builds everything and runs every test, in stages:
#   deps      the Debian packages that building and testing need, where missing
#   build     a Release build with the tests, in build/
#   suite     the test suite
#   sanitize  the suite again under the address and undefined-behaviour
#             sanitizers (scripts/sanitize.sh, in build-sanitize/)
#   fuzz      each fuzz target for FUZZ_SECONDS (scripts/fuzz.sh)
#   windows   the Windows build cross-compiled with mingw-w64, and its
#             console tests under wine (scripts/windows.sh, in
#             build-windows/ and build-windows-tests/)
# The last line sums up every stage, in the form
#   test.sh: N passed, M failed (deps S s, build S s, suite S s, sanitize S s,
#   fuzz S s, windows S s)
# and the status is 0 only when every stage passed.
#
#   scripts/test.sh            all stages, as CI runs them (.ci/run)
#   scripts/test.sh --quick    deps, build and suite only: no sanitizers, no
#                              fuzzing, no Windows; for a working developer
#   FUZZ_SECONDS=N             each fuzz target's time (default 20)
#
# Each stage's whole output is kept in build/test-logs/STAGE.log; the
# terminal gets it without the progress lines of builds and passing tests.
#
# Adding a stage: one `stage` line below, with a name, what it checks and
# the command. The command counts its tests in its last line of the form
# "N passed, N failed" (optionally after "NAME: "), or in CTest's own
# "...% tests passed, N tests failed out of N". A stage that fails without
# counting a failure counts as one failed; one that passes without counting
# counts nothing.
set -uo pipefail
cd "$(dirname "$0")/.."

quick=0
case ${1:-} in
  "") ;;
  --quick) quick=1 ;;
  *)
    echo "usage: scripts/test.sh [--quick]" >&2
    exit 2
    ;;
esac

logs=build/test-logs
mkdir -p "$logs"
passed=0
failed=0
times=()

# Lines that only tell of progress: a target built, a test started or passed.
progress='^Internal ctest changing into directory|^\[ *[0-9]+%\] (Building|Linking|Built target|Generating)|^ +Start +[0-9]+: |^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed +[0-9.]+ sec$'

stage() {
  local name=$1 what=$2
  shift 2
  local log=$logs/$name.log
  echo "== $name: $what"
  local start=$SECONDS
  "$@" </dev/null 2>&1 | tee "$log" | grep --line-buffered -Ev "$progress"
  local status=${PIPESTATUS[0]}
  local seconds=$((SECONDS - start))

  local stage_passed=0 stage_failed=0 counts
  counts=$(grep -E '^([a-z_-]+: )?[0-9]+ passed, [0-9]+ failed$|^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+$' "$log" | tail -n 1)
  if [[ $counts =~ ([0-9]+)\ passed,\ ([0-9]+)\ failed$ ]]; then
    stage_passed=${BASH_REMATCH[1]}
    stage_failed=${BASH_REMATCH[2]}
  elif [[ $counts =~ ([0-9]+)\ tests?\ failed\ out\ of\ ([0-9]+)$ ]]; then
    stage_failed=${BASH_REMATCH[1]}
    stage_passed=$((BASH_REMATCH[2] - stage_failed))
  fi
  if [ "$status" -ne 0 ] && [ "$stage_failed" -eq 0 ]; then
    stage_failed=1
  fi
  if [ "$status" -ne 0 ]; then
    echo "== $name: FAILED (status $status) in $seconds s; its whole output: $log"
  else
    echo "== $name: passed in $seconds s"
  fi
  passed=$((passed + stage_passed))
  failed=$((failed + stage_failed))
  times+=("$name $seconds s")
}

build_with_tests() {
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON >/dev/null &&
    cmake --build build -j "$(nproc)"
}

stage deps "the packages that building and testing need" scripts/install-deps.sh
stage build "the program and the tests (Release)" build_with_tests
stage suite "the test suite" ctest --test-dir build --output-on-failure -j "$(nproc)"
if [ "$quick" -eq 0 ]; then
  stage sanitize "the suite under AddressSanitizer and UndefinedBehaviorSanitizer" scripts/sanitize.sh
  stage fuzz "the fuzz targets, ${FUZZ_SECONDS:-20} s each" scripts/fuzz.sh
  stage windows "the Windows build and its console tests under wine" scripts/windows.sh
fi

summary=$(IFS=,; echo "${times[*]}")
echo "test.sh: $passed passed, $failed failed (${summary//,/, })"
[ "$failed" -eq 0 ]
