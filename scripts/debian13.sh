#!/usr/bin/env bash
# Debian 13 (Qt 6.8, Chromium 122) as a second target beside this system: a root made with debootstrap in
# build-debian13/root, where the host is built against Qt 6.8 and tested. The client is built once, here
# (client/dist and client/dist-bridge); the root sees this tree at the same path.
#   scripts/debian13.sh root           make the root, or bring its packages up to date (needs the package mirror;
#                                      a root that has them all is used as it is, without apt)
#   scripts/debian13.sh build          build the host in build-debian13/build against the root's Qt
#   scripts/debian13.sh exec CMD...    run CMD inside the root, in this tree
#   scripts/debian13.sh mounts CMD...  run CMD on this system with the root's folders mounted, so that
#                                      `chroot build-debian13/root PROGRAM` runs the root's build (benchmarks)
# Needs root (chroot, mounts). The mounts live in a private mount namespace of each command and go with it.
set -euo pipefail
cd "$(dirname "$0")/.."
tree=$PWD
out=$tree/build-debian13
root=$out/root
suite=trixie
mirror=${DEBIAN13_MIRROR:-http://deb.debian.org/debian}

fail() {
  echo "[debian13] $*" >&2
  exit 1
}

# Runs "$@" in a private mount namespace where the root has /proc, /sys, /dev, /tmp and this tree.
with_mounts() {
  [[ $(id -u) == 0 ]] || fail "the Debian 13 root needs root (chroot and mounts): run it with sudo"
  [[ -x $root/usr/bin/apt-get ]] || fail "no Debian 13 root in $root: run 'scripts/debian13.sh root' first"
  unshare --mount --propagation private -- "$0" __mounted "$@"
}

mounted() {
  mount -t proc proc "$root/proc"
  mount --rbind /sys "$root/sys"
  mount --rbind /dev "$root/dev"
  # /tmp alike on both sides: test profiles and the X displays' sockets made on one side serve the other.
  mount --bind /tmp "$root/tmp"
  mkdir -p "$root$tree"
  mount --bind "$tree" "$root$tree"
  exec "$@"
}

# Runs "$@" inside the root (already mounted), in this tree, with the environment passed on.
in_root() {
  exec chroot "$root" /usr/bin/env PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
    bash -c 'cd "$1" && shift && exec "$@"' - "$tree" "$@"
}

make_root() {
  if [[ ! -x $root/usr/bin/apt-get ]]; then
    command -v debootstrap >/dev/null || fail "debootstrap is missing: apt-get install debootstrap"
    echo "[debian13] debootstrap $suite from $mirror"
    # Made aside and moved into place, so an interrupted run leaves no half root behind.
    rm -rf "$root.new"
    mkdir -p "$out"
    debootstrap --variant=minbase "$suite" "$root.new" "$mirror" >"$out/debootstrap.log" 2>&1 ||
      fail "debootstrap failed; see $out/debootstrap.log"
    # Neither documentation nor translations are needed to build and test; no service starts in the root.
    printf '%s\n' 'path-exclude=/usr/share/doc/*' 'path-include=/usr/share/doc/*/copyright' \
      'path-exclude=/usr/share/man/*' 'path-exclude=/usr/share/info/*' 'path-exclude=/usr/share/locale/*' \
      >"$root.new/etc/dpkg/dpkg.cfg.d/veriv-excludes"
    printf '#!/bin/sh\nexit 101\n' >"$root.new/usr/sbin/policy-rc.d"
    # A machine identity of its own, as an installed system has (D-Bus clients and the program look for it).
    tr -d - </proc/sys/kernel/random/uuid >"$root.new/etc/machine-id"
    chmod 755 "$root.new/usr/sbin/policy-rc.d"
    mv "$root.new" "$root"
  fi
  # The packages: those scripts/setup.sh installs for a root (its one list), through apt inside the root.
  # Nothing to do when the root already has what the list names.
  with_mounts "$0" __setup
}

case ${1:-} in
  root) make_root ;;
  build)
    werror=OFF
    [[ ${CI:-} == true ]] && werror=ON
    [[ -f client/dist/index.html && -f client/dist-bridge/bridge.js ]] ||
      fail "the client is not built here: run scripts/build.sh first (it builds client/dist and client/dist-bridge)"
    with_mounts "$0" __in_root cmake -S . -B build-debian13/build -DCMAKE_BUILD_TYPE=Release \
      -DVERIV_WERROR="$werror" -DBUILD_TESTING=ON -DVERIV_BUILD_CLIENT=OFF -DVERIV_CLIENT_DIST="$tree/client/dist" \
      -DVERIV_BRIDGE_DIST="$tree/client/dist-bridge" >/dev/null
    with_mounts "$0" __in_root cmake --build build-debian13/build -j"${JOBS:-2}"
    ;;
  exec)
    shift
    (($#)) || fail "usage: scripts/debian13.sh exec COMMAND..."
    with_mounts "$0" __in_root "$@"
    ;;
  mounts)
    shift
    (($#)) || fail "usage: scripts/debian13.sh mounts COMMAND..."
    with_mounts "$@"
    ;;
  __mounted)
    shift
    mounted "$@"
    ;;
  __in_root)
    shift
    in_root "$@"
    ;;
  __setup) in_root scripts/setup.sh root ;;
  *)
    sed -n '2,/^set -euo/{/^#/s/^# \{0,1\}//p}' "$0" >&2
    exit 2
    ;;
esac
