#!/usr/bin/env bash
# Times the README's test command on a fresh Debian 12 system: a copy of a
# bare system (made once with debootstrap, plus git), with REV of this
# repository cloned into it, runs `bash tools/test.sh` as root in a chroot,
# with an empty environment: the packages come from Debian's mirror, nothing
# from this machine's caches. Prints the whole time and its parts (packages:
# start to dpkg's last entry; build: Ninja's log; suite: CTest's own figure).
#   tools/measure-fresh-machine.sh BASE [REV]     (REV default HEAD)
# Making BASE, once (about 2 minutes and 400 MB):
#   debootstrap bookworm BASE http://deb.debian.org/debian
#   cp /etc/resolv.conf BASE/etc/ && chroot BASE apt-get install -y git
#   rm -rf BASE/var/lib/apt/lists/*
# Needs root (chroot, bind mounts); the copy is removed afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
base=$(realpath "$1")
rev=$(git rev-parse "${2:-HEAD}")
[ -x "$base/usr/bin/git" ] || { echo "measure-fresh-machine: $base is no base with git" >&2; exit 64; }

root=$(mktemp -d /srv/fresh-run.XXXXXX)
mounts=()
cleanup() {
  local m
  for m in "${mounts[@]}"; do umount -l "$m" 2>/dev/null || true; done
  rm -rf --one-file-system "$root"
}
trap cleanup EXIT
cp -a "$base/." "$root/"
cp /etc/resolv.conf "$root/etc/resolv.conf"
for m in proc sys dev dev/pts; do
  mount --bind "/$m" "$root/$m"
  mounts=("$root/$m" "${mounts[@]}")
done
git clone -q --no-checkout "$PWD" "$root/root/dvs"
git -C "$root/root/dvs" checkout -q "$rev"
echo "measure-fresh-machine: ${rev:0:7}"

start=$(date +%s.%N)
status=0
env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
  chroot "$root" bash -c 'cd /root/dvs && bash tools/test.sh' >"$root/test.log" 2>&1 || status=$?
end=$(date +%s.%N)

# The logs outlive the copy: the command's output, CTest's and Ninja's.
logs=/tmp/measure-fresh-machine-${rev:0:7}
mkdir -p "$logs"
cp "$root/test.log" "$logs/"
cp "$root/root/dvs/build/Testing/Temporary/LastTest.log" "$logs/" 2>/dev/null || true
cp "$root/root/dvs/build/.ninja_log" "$logs/ninja_log" 2>/dev/null || true
packages=$(date -d "$(tail -n1 "$root/var/log/dpkg.log" | cut -c1-19)" +%s)
build=$(awk 'NR > 1 && $2 > m { m = $2 } END { printf "%.0f", m / 1000 }' "$root/root/dvs/build/.ninja_log")
suite=$(grep -o 'Total Test time (real) = *[0-9.]* sec' "$root/test.log" | grep -o '[0-9.]* sec' || echo "none")
compiles=$(grep -c '\.o$' <(cut -f4 "$root/root/dvs/build/.ninja_log") || true)
tail -n 3 "$root/test.log"
awk -v s="$start" -v e="$end" -v p="$packages" -v b="$build" -v t="$suite" -v c="$compiles" -v r="$status" \
  'BEGIN { printf "measure-fresh-machine: %.0f s in all (exit %d): packages %.0f s, build %s s (%d objects), suite %s\n",
           e - s, r, p - s, b, c, t }'
echo "measure-fresh-machine: logs in $logs"
