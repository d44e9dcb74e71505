#!/usr/bin/env bash
# What building and testing cost a user, in time and disk space: each figure
# that README.md and docs/CONTRIBUTING.md give, measured, against the bound
# they give for it: marked OVER where it is past it, FAILED where the run it
# comes from failed. The status is 0 only when nothing is marked.
#
#   bench/build-costs.sh            in this tree: scripts/test.sh once to have
#                                   everything built, then timed, one after
#                                   the other, scripts/test.sh --quick and
#                                   scripts/test.sh; the build directories'
#                                   sizes
#   bench/build-costs.sh --fresh    the same, then scripts/fresh-machine.sh
#                                   (as root): scripts/run.sh and
#                                   scripts/test.sh for the first time on a
#                                   fresh Debian 12, with the packages they
#                                   installed and what those took
#
# The results are written, whole, to bench/BUILD-COSTS.md with the date, the
# machine and its load; the logs of the runs go to build/build-costs/. The
# bounds are below, once: the documents quote them.
set -euo pipefail
cd "$(dirname "$0")/.."

fresh=0
case ${1:-} in
  "") ;;
  --fresh) fresh=1 ;;
  *)
    echo "usage: bench/build-costs.sh [--fresh]" >&2
    exit 2
    ;;
esac
if [ "$fresh" -eq 1 ] && [ "$(id -u)" -ne 0 ]; then
  echo "build-costs.sh: --fresh needs root, for scripts/fresh-machine.sh" >&2
  exit 2
fi

quick_bound=60        # s, scripts/test.sh --quick with the builds in place
full_bound=300        # s, scripts/test.sh with the builds in place
fresh_bound=480       # s, scripts/test.sh the first time on a fresh Debian 12, downloads included
build_dirs_bound=1200 # MB, the build directories that scripts/test.sh makes

logs=build/build-costs
mkdir -p "$logs"
rows=()
over=0
installs=()

# One row of the table: what, the figure, its unit, its bound ("" for
# none), and whether the run it comes from failed (a figure of a failed run
# says nothing of a passing one).
row() {
  local what=$1 figure=$2 unit=$3 bound=${4:-} run_failed=${5:-0} mark=""
  if [ "$run_failed" -ne 0 ]; then
    mark=FAILED
    over=$((over + 1))
  elif [ -n "$bound" ] && [ "$figure" -gt "$bound" ]; then
    mark=OVER
    over=$((over + 1))
  fi
  rows+=("| $what | $figure $unit | ${bound:+$bound $unit} | $mark |")
  echo "build-costs: $what: $figure $unit${bound:+ (bound $bound $unit)}${mark:+ $mark}"
}

# A size as apt gives it ("452 kB", "1,186 MB"), in kilobytes.
kilobytes() {
  local number=${1% *} unit=${1#* }
  number=${number//,/}
  case $unit in
    B) echo $((${number%.*} / 1000)) ;;
    kB) awk -v n="$number" 'BEGIN { printf "%d\n", n }' ;;
    MB) awk -v n="$number" 'BEGIN { printf "%d\n", n * 1000 }' ;;
    GB) awk -v n="$number" 'BEGIN { printf "%d\n", n * 1000000 }' ;;
  esac
}

# Runs a command, its output to a log; sets `seconds`, `status` and
# `outcome`.
timed() {
  local log=$1
  shift
  local start=$SECONDS
  status=0
  "$@" >"$log" 2>&1 </dev/null || status=$?
  seconds=$((SECONDS - start))
  outcome=$([ "$status" -eq 0 ] && echo passed || echo "failed with status $status, $log")
}

echo "build-costs: scripts/test.sh, to have everything built (not counted)"
timed "$logs/warm-up.log" scripts/test.sh
echo "build-costs: the warm-up $outcome in $seconds s"

timed "$logs/quick.log" scripts/test.sh --quick
row "\`scripts/test.sh --quick\`, the builds in place ($outcome)" "$seconds" s "$quick_bound" "$status"
timed "$logs/full.log" scripts/test.sh
row "\`scripts/test.sh\`, the builds in place ($outcome)" "$seconds" s "$full_bound" "$status"

total=0
for dir in build build-sanitize build-fuzz build-windows build-windows-tests build-arm64 build-armhf build-s390x build-libc++; do
  [ -d "$dir" ] || continue
  size=$(du -sm "$dir" | cut -f1)
  total=$((total + size))
  row "\`$dir/\`" "$size" MB
done
row "the build directories together" "$total" MB "$build_dirs_bound"

if [ "$fresh" -eq 1 ]; then
  cache=${TMPDIR:-/tmp}/newline-test-fresh
  timed "$logs/fresh-machine.log" scripts/fresh-machine.sh
  echo "build-costs: scripts/fresh-machine.sh $outcome in $seconds s"
  run_line=$(grep '^fresh-machine: scripts/run.sh' "$logs/fresh-machine.log" || true)
  test_line=$(grep '^fresh-machine: scripts/test.sh' "$logs/fresh-machine.log" || true)
  if [[ $run_line =~ status\ ([0-9]+)\ in\ ([0-9]+)\ s,\ ([0-9]+)\ packages ]]; then
    row "fresh Debian 12: \`scripts/run.sh </dev/null\`" "${BASH_REMATCH[2]}" s "" "${BASH_REMATCH[1]}"
    row "fresh Debian 12: packages \`scripts/run.sh\` installed" "${BASH_REMATCH[3]}" packages
  fi
  if [[ $test_line =~ status\ ([0-9]+)\ in\ ([0-9]+)\ s,\ ([0-9]+)\ more\ packages.*tree\ is\ ([0-9]+)\ MB.*from\ ([0-9]+)\ MB\ to\ ([0-9]+)\ MB ]]; then
    row "fresh Debian 12: \`scripts/test.sh\`, the first time" "${BASH_REMATCH[2]}" s "$fresh_bound" "${BASH_REMATCH[1]}"
    row "fresh Debian 12: packages \`scripts/test.sh\` installed after those" "${BASH_REMATCH[3]}" packages
    row "fresh Debian 12: the tree with its build directories" "${BASH_REMATCH[4]}" MB
    row "fresh Debian 12: what the machine grew by, both runs" "$((BASH_REMATCH[6] - BASH_REMATCH[5]))" MB
  else
    echo "build-costs: scripts/fresh-machine.sh gave no figures; see $logs/fresh-machine.log" >&2
    over=$((over + 1))
  fi
  # What each stage that installed said before it did, as apt planned it.
  mapfile -t installs < <(grep -h '^installing ' "$cache"/last-run/run.log "$cache"/last-run/test-logs/*.log 2>/dev/null || true)
  download=0 disk=0
  for line in "${installs[@]}"; do
    if [[ $line =~ :\ ([0-9.,]+\ [kMG]?B)\ to\ download,\ ([0-9.,]+\ [kMG]?B)\ on\ disk ]]; then
      download=$((download + $(kilobytes "${BASH_REMATCH[1]}")))
      disk=$((disk + $(kilobytes "${BASH_REMATCH[2]}")))
    fi
  done
  row "fresh Debian 12: the packages' download, both runs" "$((download / 1000))" MB
  row "fresh Debian 12: the packages on disk, both runs" "$((disk / 1000))" MB
fi

machine="$(uname -srm), $(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //') ($(nproc) threads)"
{
  echo "# Build and test costs"
  echo
  echo "Written by \`bench/build-costs.sh${1:+ $1}\` on $(date -u '+%Y-%m-%d %H:%M UTC'), $machine,"
  echo "load average at the end $(cut -d ' ' -f 1-3 /proc/loadavg), at commit" \
    "$(git rev-parse --short HEAD)$(git diff --quiet HEAD -- . ':!bench/BUILD-COSTS.md' || echo ' with changes')."
  echo "Run it again to bring the figures up to date; they are not edited by hand."
  echo "Figures over their bound or from a failed run: $over (marked OVER or FAILED)."
  echo
  echo "| figure | measured | bound | |"
  echo "|---|---|---|---|"
  printf '%s\n' "${rows[@]}"
  if [ "${#installs[@]}" -gt 0 ]; then
    echo
    echo "What the installing stages said on the fresh machine before installing:"
    echo
    printf '    %s\n' "${installs[@]}"
  fi
} >bench/BUILD-COSTS.md
echo "build-costs: written to bench/BUILD-COSTS.md; $over figures over their bound or from a failed run"
[ "$over" -eq 0 ]
