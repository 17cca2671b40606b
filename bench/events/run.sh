#!/usr/bin/env bash
# Builds two clients, the reference (REF, a commit of this repository) and this tree's, then measures both
# side by side (RUNS=n rounds, default 3).
#   bench/events/run.sh
#   REF=main RUNS=5 bench/events/run.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
# The client before its realtime events were batched and its member list drawn in a window.
ref=${REF:-fc368e75fc2c682da2958e6c479f524dcaf929e4}
out=$PWD/out/bench-events
rm -rf "$out"
mkdir -p "$out/reference"
git archive "$ref" client VERSION | tar -x -C "$out/reference"
ln -s "$PWD/client/node_modules" "$out/reference/client/node_modules"
(cd "$out/reference/client" && npx vite build --outDir "$out/dist-reference" --emptyOutDir --logLevel error)
(cd client && npx vite build --outDir "$out/dist" --emptyOutDir --logLevel error)
cd client
REF_DIST="$out/dist-reference" NEW_DIST="$out/dist" npx vite-node ../bench/events/events.ts
