#!/usr/bin/env bash
# Configures and builds everything: the client bundle, the embedded document table and the host.
set -euo pipefail
cd "$(dirname "$0")/.."
build_type=${BUILD_TYPE:-Release}
werror=OFF
[[ ${CI:-} == true ]] && werror=ON
# BUILD_TESTING=OFF builds without GoogleTest and the test helpers; unset keeps what build/ was configured with.
cmake -S . -B build -DCMAKE_BUILD_TYPE="$build_type" -DVERIV_WERROR="$werror" ${BUILD_TESTING:+-DBUILD_TESTING="$BUILD_TESTING"} \
  >/dev/null
cmake --build build -j"${JOBS:-2}"
