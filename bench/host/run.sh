#!/usr/bin/env bash
# Builds the host and the reference program, then runs the cold-start and memory benchmark.
#   bench/host/run.sh [runs]
#   ENGINES="6.4 6.8" bench/host/run.sh [runs]   Qt 6.4 here and Qt 6.8 in the Debian 13 root, side by side
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/build.sh
cmake --build build -j2 --target reference-webengine
(cd tests/host-e2e && [[ -d node_modules ]] || npm ci --no-audit --no-fund --loglevel=error)
if [[ ${ENGINES:-} == *6.8* ]]; then
  scripts/debian13.sh build
  scripts/debian13.sh exec cmake --build build-debian13/build -j2 --target reference-webengine
  exec scripts/debian13.sh mounts node bench/host/bench.mjs "${1:-7}"
fi
node bench/host/bench.mjs "${1:-7}"
