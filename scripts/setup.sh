#!/usr/bin/env bash
# Installs what building, running and testing need: Debian packages, then each Node package's locked dependencies.
set -euo pipefail
cd "$(dirname "$0")/.."

apt_packages=(
  cmake g++ make pkg-config git curl
  qt6-base-dev qt6-webengine-dev qt6-webchannel-dev libqt6webenginecore6-bin
  nlohmann-json3-dev libbrotli-dev brotli libgtest-dev libgmock-dev libbenchmark-dev
  libx11-dev libxi-dev libxtst-dev
  mingw-w64 googletest wine wine64
  nodejs npm chromium
  xvfb xdotool trayer imagemagick x11-utils
  fonts-dejavu-core
  dpkg-dev file lintian appstream desktop-file-utils
)

missing=()
for p in "${apt_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# A machine that already has Node from elsewhere keeps it.
if command -v node >/dev/null && command -v npm >/dev/null; then
  filtered=()
  for p in "${missing[@]}"; do [[ $p == nodejs || $p == npm ]] || filtered+=("$p"); done
  missing=("${filtered[@]}")
fi
if ((${#missing[@]})); then
  echo "[setup] installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends "${missing[@]}"
fi

for dir in client tools/club-server tools/media-server tests/host-e2e; do
  if [[ -f $dir/package-lock.json ]]; then
    # Reinstall only when the lock file changed since the last install.
    stamp=$dir/node_modules/.veriv-lock-stamp
    if [[ ! -f $stamp ]] || ! cmp -s "$dir/package-lock.json" "$stamp"; then
      echo "[setup] npm ci in $dir"
      (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
      cp "$dir/package-lock.json" "$stamp"
    fi
  fi
done
