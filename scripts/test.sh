#!/usr/bin/env bash
# Builds everything and runs every test, in stages:
#   deps      the Debian packages that building and testing need, where missing
#             (scripts/install-deps.sh)
#   build     a Release build with the tests, in build/ (preset "release")
#   suite     the test suite (test preset "release")
#   sanitize  the suite again under the address and undefined-behaviour
#             sanitizers (scripts/sanitize.sh, in build-sanitize/, presets
#             "sanitize")
#   fuzz      each fuzz target for FUZZ_SECONDS (scripts/fuzz.sh)
#   windows   the Windows build cross-compiled with mingw-w64, and its
#             console tests under wine (scripts/windows.sh, in
#             build-windows/ and build-windows-tests/)
#   cross     the program and the unit tests cross-built for arm64, armhf
#             and s390x, the tests run under qemu-user, and both paths'
#             finished screens in tmux compared with the release build's
#             (scripts/other-builds.sh, in build-ARCH/)
#   libc++    the same with clang++ and LLVM's libc++, on this machine
#             (scripts/other-builds.sh libc++, in build-libc++/)
#   debian    the Debian package built in a clean Debian 12 with only its
#             Build-Depends, twice and compared, checked by lintian and
#             hardening-check, installed, run and purged in another
#             (scripts/debian-package.sh; as root only, with debootstrap)
# The last line sums up every stage, in the form
#   test.sh: N passed, M failed (deps S s, build S s, suite S s, sanitize S s,
#   fuzz S s, windows S s, cross S s, libc++ S s, debian S s)
# and the status is 0 only when every stage passed.
#
#   scripts/test.sh            all stages, as CI runs them (.ci/run)
#   scripts/test.sh --quick    deps, build and suite only: no sanitizers, no
#                              fuzzing, no Windows, no other builds, no
#                              Debian package; for a working developer
#   FUZZ_SECONDS=N             each fuzz target's time (default 20)
#
# Each stage's whole output is kept in build/test-logs/STAGE.log; the
# terminal gets it without the progress lines of builds and passing tests
# (and without apt's and dpkg's, which go to the log alone). Before any
# stage, the Debian packages that the stages need are looked up: when some
# are missing and this user may not install (not root, and no sudo rights,
# or sudo wants a password and there is no terminal to type it at), nothing
# runs, and the packages to ask an administrator for are named.
#
# The builds and the suites are CMake's presets (CMakePresets.json); CTest
# runs as many tests side by side as CTEST_PARALLEL_LEVEL says, by default
# one a processor.
#
# Adding a stage: one `stage` line below, with a name, what it checks, where
# its results are and the command. A stage that runs CTest names the JUnit
# file its test preset writes; any other names "-" and counts its tests in its
# last line of the form "N passed, N failed" (optionally after "NAME: "), or
# in CTest's own "...% tests passed, N tests failed out of N". A stage that
# fails without counting a failure counts as one failed; one that passes
# without counting counts nothing.
set -uo pipefail
cd "$(dirname "$0")/.." || exit
# shellcheck source=debian-packages.sh
. scripts/debian-packages.sh

quick=0
case ${1:-} in
  "") ;;
  --quick) quick=1 ;;
  *)
    echo "usage: scripts/test.sh [--quick]" >&2
    exit 2
    ;;
esac

wanted=("${test_packages[@]}" "${terminal_packages[@]}")
[ "$quick" -eq 1 ] || wanted+=("${windows_packages[@]}" "${cross_packages[@]}" "${libcxx_packages[@]}" debootstrap devscripts)
mapfile -t missing < <(missing_packages "${wanted[@]}" | sort -u)
if [ ${#missing[@]} -gt 0 ] && ! may_install; then
  echo "test.sh: nothing was run: the tests need Debian packages that are not installed." >&2
  cannot_install "${missing[@]}"
fi

logs=build/test-logs
mkdir -p "$logs"
jobs=${CTEST_PARALLEL_LEVEL:-$(nproc)}
passed=0
failed=0
times=()

# Lines that only tell of progress: a target built, a test started or passed.
progress='^Internal ctest changing into directory|^\[ *[0-9]+%\] (Building|Linking|Built target|Generating)|^ +Start +[0-9]+: |^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed +[0-9.]+ sec$'

# The counts of a JUnit file of CTest's, as "PASSED FAILED"; nothing when
# there is no such file. Its one <testsuite> element holds them.
junit_counts() {
  local suite tests failures skipped
  [ -f "$1" ] || return 0
  suite=$(tr '\n\t' '  ' <"$1" | grep -m 1 -o '<testsuite [^>]*>') || return 0
  tests=$(sed -n 's/.* tests="\([0-9]*\)".*/\1/p' <<<"$suite")
  failures=$(sed -n 's/.* failures="\([0-9]*\)".*/\1/p' <<<"$suite")
  skipped=$(sed -n 's/.* skipped="\([0-9]*\)".*/\1/p' <<<"$suite")
  echo "$((tests - failures - ${skipped:-0})) $failures"
}

# The counts in the last line of a log that counts, as "PASSED FAILED".
log_counts() {
  local counts
  counts=$(grep -E '^([a-z_-]+: )?[0-9]+ passed, [0-9]+ failed$|^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+$' "$1" | tail -n 1)
  if [[ $counts =~ ([0-9]+)\ passed,\ ([0-9]+)\ failed$ ]]; then
    echo "${BASH_REMATCH[1]} ${BASH_REMATCH[2]}"
  elif [[ $counts =~ ([0-9]+)\ tests?\ failed\ out\ of\ ([0-9]+)$ ]]; then
    echo "$((BASH_REMATCH[2] - BASH_REMATCH[1])) ${BASH_REMATCH[1]}"
  fi
}

# Runs a stage; false when it failed.
stage() {
  local name=$1 what=$2 results=$3
  shift 3
  local log=$logs/$name.log
  echo "== $name: $what"
  [ "$results" = - ] || rm -f "$results"
  : >"$log"
  local start=$SECONDS
  INSTALL_LOG=$log "$@" </dev/null 2>&1 | tee -a "$log" | grep --line-buffered -Ev "$progress"
  local status=${PIPESTATUS[0]}
  local seconds=$((SECONDS - start))

  local counts stage_passed=0 stage_failed=0
  if [ "$results" = - ]; then
    counts=$(log_counts "$log")
  else
    counts=$(junit_counts "$results")
  fi
  [ -z "$counts" ] || read -r stage_passed stage_failed <<<"$counts"
  if [ "$status" -ne 0 ] && [ "$stage_failed" -eq 0 ]; then
    stage_failed=1
  fi
  if [ "$status" -ne 0 ]; then
    echo "== $name: FAILED (status $status) in $seconds s; its whole output: $log" >&2
  else
    echo "== $name: passed in $seconds s"
  fi
  passed=$((passed + stage_passed))
  failed=$((failed + stage_failed))
  times+=("$name $seconds s")
  [ "$status" -eq 0 ]
}

# The Debian package's check needs root (debootstrap, chroot: through sudo
# for another user) and the tools it names, installed as every stage's are.
debian_package() {
  install_missing debootstrap devscripts || return
  may_install || cannot_install "(none: root is needed for debootstrap and chroot)"
  "${sudo[@]}" scripts/debian-package.sh
}

build_with_tests() {
  cmake --preset release >/dev/null && cmake --build --preset release -j "$(nproc)"
}

# The stages after deps and build need what those give: when either fails,
# none runs.
stage deps "the packages that building and testing need" - scripts/install-deps.sh &&
  stage build "the program and the tests (Release)" - build_with_tests &&
  {
    stage suite "the test suite" build/test-results.xml ctest --preset release -j "$jobs"
    if [ "$quick" -eq 0 ]; then
      stage sanitize "the suite under AddressSanitizer and UndefinedBehaviorSanitizer" \
        build-sanitize/test-results.xml scripts/sanitize.sh
      stage fuzz "the fuzz targets, ${FUZZ_SECONDS:-20} s each" - scripts/fuzz.sh
      stage windows "the Windows build and its console tests under wine" - scripts/windows.sh
      stage cross "arm64, armhf and s390x under qemu-user: unit tests and finished screens" - \
        scripts/other-builds.sh arm64 armhf s390x
      stage libc++ "clang++ with libc++: unit tests and finished screens" - scripts/other-builds.sh libc++
      stage debian "the Debian package in clean Debian 12 systems" - debian_package
    fi
  }

summary=$(IFS=,; echo "${times[*]}")
echo "test.sh: $passed passed, $failed failed (${summary//,/, })"
[ "$failed" -eq 0 ]
