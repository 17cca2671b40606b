#!/usr/bin/env bash
# Configures and builds everything: the client bundle, the embedded document table and the host.
set -euo pipefail
cd "$(dirname "$0")/.."
build_type=${BUILD_TYPE:-Release}
werror=OFF
[[ ${CI:-} == true ]] && werror=ON
cmake -S . -B build -DCMAKE_BUILD_TYPE="$build_type" -DVERIV_WERROR="$werror" >/dev/null
cmake --build build -j"${JOBS:-2}"
