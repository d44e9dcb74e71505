#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs each from its seed corpus for a bounded
# time. Fails when an input crashes a target or breaks one of its invariants;
# the input is kept under build-fuzz/artifacts. FUZZ_SECONDS is each target's
# time (default 20).
set -uo pipefail
cd "$(dirname "$0")/.." || exit

seconds=${FUZZ_SECONDS:-20}
build="build-fuzz"
artifacts=$build/artifacts
targets=(cursor_report_fuzzer text_input_fuzzer console_output_fuzzer conversation_fuzzer)

if ! cmake -S fuzz -B "$build" -DCMAKE_CXX_COMPILER=clang++ >/dev/null ||
   ! cmake --build "$build" -j "$(nproc)"; then
  echo "fuzz: FAIL: the fuzz targets did not build" >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT
rm -rf "$artifacts"
mkdir -p "$artifacts"

# The targets run side by side, each on a core of its own, so that the run
# takes one target's time rather than the sum of all.
for target in "${targets[@]}"; do
  # New inputs go to the first directory, so the seed corpus stays as it is.
  mkdir -p "$work/$target"
  # libFuzzer stops itself after max_total_time; the outer limit is for a
  # target that cannot.
  (
    status=0
    timeout --kill-after=10 $((seconds + 60)) "$build/$target" \
      -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
      -artifact_prefix="$artifacts/$target-" "$work/$target" "fuzz/corpus/$target" \
      </dev/null >"$work/$target.log" 2>&1 || status=$?
    echo "$status" >"$work/$target.status"
  ) &
done
wait

passed=0
failed=0
for target in "${targets[@]}"; do
  log=$work/$target.log
  if [ "$(cat "$work/$target.status")" = 0 ]; then
    echo "fuzz: $target: ok, $(grep -o '^stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') inputs in ${seconds} s"
    passed=$((passed + 1))
  else
    {
      echo "fuzz: $target: FAILED: $(grep -m1 -E 'invariant broken|ERROR:|runtime error' "$log")"
      echo "fuzz: $target: its output ends:"
      tail -n 40 "$log"
    } >&2
    failed=$((failed + 1))
  fi
done

if [ "$failed" -eq 0 ]; then
  echo "fuzz: PASS"
else
  echo "fuzz: FAIL: the failing inputs are in $artifacts" >&2
fi
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
