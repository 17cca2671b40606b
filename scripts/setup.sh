#!/usr/bin/env bash
# Installs what the project needs on Debian 12, then each Node package's locked dependencies (npm ci):
#   scripts/setup.sh run    what building, packaging and running the program need (scripts/run.sh)
#   scripts/setup.sh test   that, and the test tools: GoogleTest, the Windows cross-compiler and Wine, the test
#                           browser, the package checkers, and the real LiveKit server where Go 1.26 or newer
#                           is installed (scripts/test.sh; the default)
#   scripts/setup.sh root   inside the Debian 13 root (scripts/debian13.sh): what building, the unit tests, the
#                           program's suites and the package checks need there, and Debian's nodejs to run the
#                           suites; no npm ci (the tree's packages are this system's)
# Installing Debian packages needs root and apt; a machine that has everything needs neither.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-test}
if [[ $mode != run && $mode != test && $mode != root ]]; then
  echo "usage: scripts/setup.sh [run|test|root]" >&2
  exit 2
fi

run_packages=(
  cmake g++ make pkg-config curl
  qt6-base-dev qt6-webengine-dev qt6-webchannel-dev libqt6webenginecore6-bin
  nlohmann-json3-dev libbrotli-dev brotli
  libx11-dev libxi-dev libxrandr-dev libxss-dev
  # cpack's dependency search
  dpkg-dev file
  # scripts/run.sh without a display: a virtual one, a tray host and the screenshot
  xvfb xdotool trayer imagemagick x11-utils fonts-dejavu-core
)
# What the tests need on either system: the unit tests, the test tools, the package checks, the program's
# tests under a window manager (xinput: a device hierarchy change for the push-to-talk suite), and the
# output-device tests' sound server with two devices and its recorder.
engine_test_packages=(libgtest-dev libgmock-dev libxtst-dev lintian appstream desktop-file-utils openbox
  x11-xserver-utils xinput pulseaudio pulseaudio-utils)
test_packages=(
  "${engine_test_packages[@]}"
  git libbenchmark-dev
  mingw-w64 googletest wine wine64
  chromium
  # the host's format check
  clang-format
  # the Debian 13 root (scripts/debian13.sh)
  debootstrap
  # the sanitizer build and the fuzz targets (scripts/test-sanitizers.sh): clang with libFuzzer
  clang libclang-rt-14-dev
)
node_folders=(client tools/club-server tools/media-server)
wanted=("${run_packages[@]}")
case $mode in
  test)
    wanted+=("${test_packages[@]}")
    node_folders+=(tests/host-e2e)
    ;;
  root)
    # Debian 13's own nodejs (20) runs the suites and the development servers; nothing is built with npm.
    wanted+=("${engine_test_packages[@]}" nodejs)
    node_folders=()
    ;;
esac

fail() {
  echo "[setup] $*" >&2
  exit 1
}
node_major() { node --version 2>/dev/null | sed -n 's/^v\([0-9]*\)\..*/\1/p'; }
node_ok() { command -v npm >/dev/null && [[ $(node_major) -ge 20 ]]; }
node_advice() {
  local found
  found=$(node --version 2>/dev/null || echo "none")
  echo "Node.js 20 or newer (with npm) is needed to build the client; found: $found. Debian 12's own nodejs" \
    "package is 18: install Node.js 20 from NodeSource's Debian packages or from nodejs.org, then run" \
    "scripts/setup.sh again. (Or build without Node from a client built elsewhere: see the README.)"
}

missing=()
if command -v dpkg-query >/dev/null; then
  for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
else
  missing=("${wanted[@]}")
fi
# Node comes from Debian only where Debian's is new enough; NodeSource's nodejs carries npm itself.
install_node=false
if [[ $mode != root ]] && ! node_ok; then
  if [[ $(node_major) -ge 20 ]]; then
    missing+=(npm)
  elif command -v node >/dev/null; then
    fail "$(node_advice)"
  else
    install_node=true
    missing+=(nodejs npm)
  fi
fi

if ((${#missing[@]})); then
  command -v apt-get >/dev/null ||
    fail "this needs apt (Debian 12 or a distribution built on it) to install: ${missing[*]}"
  [[ $(id -u) == 0 ]] || fail "installing Debian packages needs root: run 'sudo scripts/setup.sh $mode'" \
    "(missing: ${missing[*]})"
  export DEBIAN_FRONTEND=noninteractive
  # Other installs may hold apt's locks for a while: wait for them instead of failing.
  apt-get -o DPkg::Lock::Timeout=600 update -q
  if $install_node; then
    candidate=$(apt-cache policy nodejs | sed -n 's/^ *Candidate: \([0-9]*\)\..*/\1/p')
    [[ ${candidate:-0} -ge 20 ]] || fail "$(node_advice)"
  fi
  echo "[setup] installing: ${missing[*]}"
  apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends "${missing[@]}"
  [[ $mode == root ]] || node_ok || fail "$(node_advice)"
fi

for dir in "${node_folders[@]+"${node_folders[@]}"}"; do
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

# The real LiveKit server for the voice suites: built from its pinned release with the Go client, if Go is here.
if [[ $mode == test ]]; then
  tools/livekit/install.sh
fi
