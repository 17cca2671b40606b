#!/usr/bin/env bash
# Builds the host and the reference program, then runs the cold-start and memory benchmark.
#   bench/host/run.sh [runs]
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/build.sh
cmake --build build -j2 --target reference-webengine
(cd tests/host-e2e && [[ -d node_modules ]] || npm ci --no-audit --no-fund --loglevel=error)
node bench/host/bench.mjs "${1:-7}"
