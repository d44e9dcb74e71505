#!/usr/bin/env bash
# Builds the Debian package as a distribution's build machine would, and
# tries it as a user would, in clean Debian 12 systems made with debootstrap:
#   - a build system (debootstrap --variant=buildd: build-essential alone)
#     where only the package's Build-Depends are installed; in it the source
#     of REVISION (default HEAD), as `git archive` gives it, is built with
#     `dpkg-buildpackage -us -uc` twice, in two directories of different
#     names, and the two .deb files must be the same bytes;
#   - lintian --pedantic on what was built, which must say no E: and no W:;
#   - hardening-check on the package's binary (here, with devscripts), but
#     for control-flow integrity: Debian 12's C start files (crt1.o, crti.o,
#     crtn.o) carry no IBT/SHSTK property, so no program linked there has it
#     (neither has /bin/ls);
#   - a minimal system (--variant=minbase) where the package is installed
#     with apt, `newline-test </dev/null` must exit with 0, and purging it
#     must leave every file as it was before the install.
# The last lines tell how each step went.
#
#   sudo scripts/debian-package.sh [REVISION]
#
# The two systems are made once into $TMPDIR/newline-test-debian/ and kept;
# each run works in copies of them, which go when the run ends. The packages
# built and the logs are kept in $TMPDIR/newline-test-debian/last-run/.
# Needs root (for debootstrap, chroot and the mounts), debootstrap and
# devscripts, and downloads from deb.debian.org.
set -euo pipefail
cd "$(dirname "$0")/.."

[ "$(id -u)" -eq 0 ] || { echo "debian-package.sh: needs root, for debootstrap, chroot and mounts" >&2; exit 2; }
command -v hardening-check >/dev/null || { echo "debian-package.sh: needs hardening-check (devscripts)" >&2; exit 2; }
revision=$(git rev-parse --verify "${1:-HEAD}^{commit}")
cache=${TMPDIR:-/tmp}/newline-test-debian
logs=$cache/last-run
mkdir -p "$cache"

# The base system of one variant, made once.
base_system() {
  local variant=$1 base=$cache/$1
  if [ ! -e "$base/.made" ]; then
    echo "debian-package: making a Debian 12 ($variant) in $base"
    rm -rf --one-file-system "$base"
    debootstrap --variant="$variant" bookworm "$base" http://deb.debian.org/debian >"$cache/$variant.log" 2>&1 || {
      echo "debian-package: debootstrap failed; see $cache/$variant.log" >&2
      exit 1
    }
    rm -f "$base"/var/cache/apt/archives/*.deb
    touch "$base/.made"
  fi
}

roots=()
mounted=()
# Unmounted in the reverse order, and each copy removed only once nothing is
# mounted in it: removing through a bound /dev would remove the host's.
leave() {
  local i root process
  for root in "${roots[@]}"; do
    for process in /proc/[0-9]*; do
      [ "$(readlink "$process/root" 2>/dev/null)" != "$root" ] || kill -KILL "${process#/proc/}" 2>/dev/null || true
    done
  done
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount "${mounted[i]}" || umount -l "${mounted[i]}"
  done
  for root in "${roots[@]}"; do
    if findmnt -rn -o TARGET | grep -q "^$root"; then
      echo "debian-package: still mounted under $root; left in place" >&2
    else
      rm -rf --one-file-system "$root"
    fi
  done
}
trap leave EXIT
trap 'exit 130' INT TERM HUP

# A copy of a base system with /proc, /sys, /dev, /dev/pts bound in; its
# path in `machine`.
new_machine() {
  local variant=$1 root
  root=$(mktemp -d "$cache/run.XXXXXX")
  roots+=("$root")
  cp -a "$cache/$variant/." "$root/"
  rm "$root/.made"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  for place in /proc /sys /dev /dev/pts; do
    mount --bind "$place" "$root$place"
    mounted+=("$root$place")
  done
  machine=$root
}

# A command in a machine, as root with a login's environment, not this one's.
in_machine() {
  chroot "$1" /usr/bin/env -i HOME=/root LANG=C.UTF-8 PATH=/usr/sbin:/usr/bin:/sbin:/bin \
    DEBIAN_FRONTEND=noninteractive bash -c "$2"
}

base_system buildd
base_system minbase
rm -rf "$logs"
mkdir -p "$logs"
echo "debian-package: $(git log -1 --format='%h %s' "$revision")"

new_machine buildd
builder=$machine
for place in /build/one /build/elsewhere/two; do
  mkdir -p "$builder$place/newline-test"
  git archive "$revision" | tar -x -C "$builder$place/newline-test"
done
in_machine "$builder" 'apt-get update -qq && cd /build/one/newline-test &&
  apt-get build-dep -y -q --no-install-recommends ./' >"$logs/build-deps.log" 2>&1 || {
  echo "debian-package: installing the Build-Depends failed; see $logs/build-deps.log" >&2
  exit 1
}
for place in /build/one /build/elsewhere/two; do
  in_machine "$builder" "cd $place/newline-test && dpkg-buildpackage -us -uc" \
    >"$logs/build-$(basename "$place").log" 2>&1 || {
    echo "debian-package: dpkg-buildpackage failed in $place; see $logs/build-$(basename "$place").log" >&2
    exit 1
  }
done
echo "debian-package: dpkg-buildpackage -us -uc: $(tail -n 1 "$logs/build-one.log")"
cp "$builder"/build/one/*.deb "$builder"/build/one/*.changes "$builder"/build/one/*.dsc \
  "$builder"/build/one/*.tar.* "$builder"/build/one/*.buildinfo "$logs/"
deb=$(basename "$(ls "$builder"/build/one/newline-test_*.deb)")
if cmp "$builder/build/one/$deb" "$builder/build/elsewhere/two/$deb"; then
  echo "debian-package: $deb is the same in /build/one and /build/elsewhere/two: $(sha256sum <"$logs/$deb" | cut -c1-16)"
else
  echo "debian-package: FAIL: $deb differs between /build/one and /build/elsewhere/two" >&2
  exit 1
fi

in_machine "$builder" 'apt-get install -y -q --no-install-recommends lintian' >"$logs/lintian-install.log" 2>&1
changes=$(basename "$(ls "$builder"/build/one/*.changes)")
in_machine "$builder" "cd /build/one && lintian --pedantic --info --display-experimental $changes" \
  >"$logs/lintian.log" 2>&1 || true
echo "debian-package: lintian --pedantic --info --display-experimental $changes: $(wc -l <"$logs/lintian.log") lines"
sed 's/^/  /' "$logs/lintian.log"
if grep -qE '^[EW]: ' "$logs/lintian.log"; then
  echo "debian-package: FAIL: lintian reports errors or warnings" >&2
  exit 1
fi

mkdir "$logs/unpacked"
dpkg-deb -x "$logs/$deb" "$logs/unpacked"
hardening-check "$logs/unpacked/usr/bin/newline-test" >"$logs/hardening.log" || true
sed 's/^/  /' "$logs/hardening.log"
hardening-check --quiet --nocfprotection "$logs/unpacked/usr/bin/newline-test" || {
  echo "debian-package: FAIL: hardening-check" >&2
  exit 1
}

new_machine minbase
user=$machine
cp "$logs/$deb" "$user/tmp/"
# Every file of the system but those that change by themselves, and apt's
# record of which packages it installed as dependencies, which its first
# install makes.
files() {
  in_machine "$user" 'find / -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /tmp -o -path /var/cache \
    -o -path /var/lib/apt/lists -o -path /var/log -o -path /var/lib/apt/extended_states \) -prune -o -print | sort'
}
in_machine "$user" 'apt-get update -qq' >"$logs/user.log" 2>&1
before=$(files)
in_machine "$user" "apt-get install -y -q --no-install-recommends /tmp/$deb" >>"$logs/user.log" 2>&1 || {
  echo "debian-package: FAIL: installing $deb failed; see $logs/user.log" >&2
  exit 1
}
status=0
in_machine "$user" 'newline-test </dev/null' >"$logs/run.out" 2>&1 || status=$?
echo "debian-package: newline-test </dev/null exits with $status; dpkg -L newline-test:"
in_machine "$user" 'dpkg -L newline-test' | sed 's/^/  /'
in_machine "$user" 'apt-get purge -y -q newline-test' >>"$logs/user.log" 2>&1
after=$(files)
left=$(diff <(echo "$before") <(echo "$after") || true)
if [ -n "$left" ]; then
  echo "debian-package: FAIL: purging left the system changed:" >&2
  echo "$left" >&2
  exit 1
fi
echo "debian-package: purged, every file as before the install"
[ "$status" -eq 0 ]
echo "debian-package: PASS"
