#!/usr/bin/env bash
# Times the release workflow preset against scripts/test.sh --quick on this
# machine, one after the other from the same up-to-date build/, and fails
# when the workflow takes more than one and a half times as long: both
# build and run the same suite, the workflow without the package check.
#   scripts/workflow-time.sh
set -uo pipefail
cd "$(dirname "$0")/.." || exit

logs=build/test-logs
mkdir -p "$logs"
# Neither timed run should pay for a build the other found done.
if ! { cmake --preset release && cmake --build --preset release -j "$(nproc)"; } >"$logs/workflow-time-build.log" 2>&1; then
  echo "workflow-time: FAIL: the build failed; its output: $logs/workflow-time-build.log" >&2
  exit 1
fi

# Runs a command with its output in a log; prints the seconds it took.
timed() {
  local log=$1
  shift
  local start=$SECONDS
  if ! "$@" </dev/null >"$log" 2>&1; then
    echo "workflow-time: FAIL: $* failed; its output: $log" >&2
    return 1
  fi
  echo $((SECONDS - start))
}

quick=$(timed "$logs/workflow-time-quick.log" scripts/test.sh --quick) || exit 1
workflow=$(timed "$logs/workflow-time-workflow.log" cmake --workflow --preset release) || exit 1
echo "workflow-time: scripts/test.sh --quick $quick s, cmake --workflow --preset release $workflow s"
if [ $((workflow * 2)) -gt $((quick * 3)) ]; then
  echo "workflow-time: FAIL: the workflow took more than 1.5 times as long" >&2
  exit 1
fi
