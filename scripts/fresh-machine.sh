#!/usr/bin/env bash
# Tries the README's two commands as a newcomer would, on a fresh machine: a
# minimal Debian 12 (debootstrap --variant=minbase) with only what a C++
# developer's machine has (git ca-certificates build-essential cmake sudo),
# /proc, /sys, /dev, /dev/pts and /dev/shm bound in, and a clone of the
# repository at REVISION (default HEAD). There, as root, `scripts/run.sh
# </dev/null` must exit with 0 and `scripts/test.sh` must end with
# "0 failed"; the last lines say how each went and how long it took, and
# what the tests installed.
#
#   sudo scripts/fresh-machine.sh [REVISION]
#
# The system is made once into $TMPDIR/newline-test-fresh/bookworm and kept;
# each run works in a copy of it, which goes when the run ends. The run's
# logs are kept in $TMPDIR/newline-test-fresh/last-run/. Needs root (for
# debootstrap, chroot and the mounts) and debootstrap, and downloads the
# system and the tests' packages from deb.debian.org.
set -euo pipefail
cd "$(dirname "$0")/.."

[ "$(id -u)" -eq 0 ] || { echo "fresh-machine.sh: needs root, for debootstrap, chroot and mounts" >&2; exit 2; }
revision=$(git rev-parse --verify "${1:-HEAD}^{commit}")
cache=${TMPDIR:-/tmp}/newline-test-fresh
base=$cache/bookworm
logs=$cache/last-run
mkdir -p "$cache"

if [ ! -e "$base/.made" ]; then
  echo "fresh-machine: making a minimal Debian 12 in $base"
  rm -rf --one-file-system "$base"
  debootstrap --variant=minbase --include=git,ca-certificates,build-essential,cmake,sudo bookworm "$base" \
    http://deb.debian.org/debian >"$cache/debootstrap.log" 2>&1 || {
    echo "fresh-machine: debootstrap failed; see $cache/debootstrap.log" >&2
    exit 1
  }
  # What debootstrap downloaded is no part of a user's machine.
  rm -f "$base"/var/cache/apt/archives/*.deb
  touch "$base/.made"
fi

root=$(mktemp -d "$cache/run.XXXXXX")
mounted=()
# Unmounted in the reverse order, and the copy removed only once nothing is
# mounted in it: removing through a bound /dev would remove the host's.
leave() {
  local i process
  # What a run left behind in the machine, which would keep its mounts busy.
  for process in /proc/[0-9]*; do
    [ "$(readlink "$process/root" 2>/dev/null)" != "$root" ] || kill -KILL "${process#/proc/}" 2>/dev/null || true
  done
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount "${mounted[i]}" || umount -l "${mounted[i]}"
  done
  if findmnt -rn -o TARGET | grep -q "^$root"; then
    echo "fresh-machine: still mounted under $root; left in place" >&2
  else
    rm -rf --one-file-system "$root"
  fi
}
trap leave EXIT
trap 'exit 130' INT TERM HUP

cp -a "$base/." "$root/"
rm "$root/.made"
cp /etc/resolv.conf "$root/etc/resolv.conf"
for place in /proc /sys /dev /dev/pts /dev/shm; do
  mount --bind "$place" "$root$place"
  mounted+=("$root$place")
done

checkout=/root/newline-test
git clone --quiet --no-checkout "$PWD" "$root$checkout"
git -C "$root$checkout" checkout --quiet --detach "$revision"
echo "fresh-machine: $(git log -1 --format='%h %s' "$revision")"

# A login's environment, not this one's, but for the number of tests that
# CTest runs side by side, where this one sets it.
environment=(HOME=/root TERM="${TERM:-dumb}" LANG=C.UTF-8 PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin)
[ -z "${CTEST_PARALLEL_LEVEL:-}" ] || environment+=("CTEST_PARALLEL_LEVEL=$CTEST_PARALLEL_LEVEL")
in_machine() {
  chroot "$root" /usr/bin/env -i "${environment[@]}" bash -c "cd $checkout && $1"
}
megabytes() { du -sxm "$root" | cut -f1; }
# shellcheck disable=SC2016 # the format is dpkg-query's, not the shell's
packages() { chroot "$root" dpkg-query -W -f='${Status}\n' | grep -c 'install ok installed'; }

rm -rf "$logs"
mkdir -p "$logs"
packages_before=$(packages)
size_before=$(megabytes)

start=$SECONDS
run_status=0
in_machine 'scripts/run.sh </dev/null' >"$logs/run.log" 2>&1 || run_status=$?
run_seconds=$((SECONDS - start))
packages_after_run=$(packages)

start=$SECONDS
test_status=0
in_machine 'scripts/test.sh' 2>&1 | tee "$logs/test.log" || test_status=$?
test_seconds=$((SECONDS - start))
cp -r "$root$checkout/build/test-logs" "$logs/" 2>/dev/null || true
tree_size=$(du -sxm "$root$checkout" | cut -f1)
packages_after=$(packages)
size_after=$(megabytes)

last=$(tail -n 1 "$logs/test.log")
echo "fresh-machine: scripts/run.sh </dev/null: status $run_status in $run_seconds s," \
  "$((packages_after_run - packages_before)) packages installed; its output: $logs/run.log"
echo "fresh-machine: scripts/test.sh: status $test_status in $test_seconds s," \
  "$((packages_after - packages_after_run)) more packages installed; the tree is $tree_size MB," \
  "the machine grew from $size_before MB to $size_after MB"
echo "fresh-machine: $last"
[ "$run_status" -eq 0 ] && [ "$test_status" -eq 0 ] && [[ $last == *" 0 failed"* ]]
