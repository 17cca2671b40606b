#!/usr/bin/env bash
# Builds the host's Qt-free cores, their tests and the fuzz targets with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer into build-sanitize/ (cmake/VerivSanitize.cmake), then runs one group of them:
#   scripts/test-sanitizers.sh unit   the unit tests
#   scripts/test-sanitizers.sh fuzz   each fuzz target for VERIV_FUZZ_SECONDS (5) from its seeds in the tree
set -euo pipefail
cd "$(dirname "$0")/.."
label=${1:?usage: scripts/test-sanitizers.sh unit|fuzz}
cmake -S . -B build-sanitize -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON \
  -DVERIV_SANITIZE=ON ${VERIV_FUZZ_SECONDS:+-DVERIV_FUZZ_SECONDS="$VERIV_FUZZ_SECONDS"} >/dev/null
cmake --build build-sanitize -j"${JOBS:-2}"
# A finding ends the program with a report and a failing status; leaks count as findings.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-sanitize --output-on-failure -j2 -L "^$label\$"
