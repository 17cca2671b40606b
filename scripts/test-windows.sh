#!/usr/bin/env bash
# Cross-builds the host's Windows layer with mingw-w64 into build-windows/ and runs its tests under Wine
# (a private Wine prefix inside build-windows/).
set -euo pipefail
cd "$(dirname "$0")/.."
werror=OFF
[[ ${CI:-} == true ]] && werror=ON
toolchain=()
[[ -f build-windows/CMakeCache.txt ]] || toolchain=(-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake)
cmake -S . -B build-windows "${toolchain[@]}" -DCMAKE_BUILD_TYPE=Release -DVERIV_WERROR="$werror" >/dev/null
cmake --build build-windows -j"${JOBS:-2}"
ctest --test-dir build-windows --output-on-failure -j2
