# The sanitizer build (VERIV_SANITIZE, scripts/test-sanitizers.sh): the Qt-free cores, their GoogleTest
# suites and the fuzz targets, built with clang under AddressSanitizer and UndefinedBehaviorSanitizer. Every
# object carries libFuzzer's coverage instrumentation, so the unit tests and the fuzz targets share one
# build; only the fuzz targets link libFuzzer's driver.
option(VERIV_SANITIZE "Build only the Qt-free cores, their tests and the fuzz targets, with ASan and UBSan (clang)"
    OFF)
set(VERIV_FUZZ_SECONDS 5 CACHE STRING "How long each fuzz target runs in the tests")

if(VERIV_SANITIZE)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "VERIV_SANITIZE needs clang (libFuzzer): configure with -DCMAKE_CXX_COMPILER=clang++")
    endif()
    # Optimised a little, so that the fuzz targets get through their inputs, with line tables for the reports.
    add_compile_options(-O1 -gline-tables-only -fno-omit-frame-pointer -fsanitize=address,undefined
        -fno-sanitize-recover=all -fsanitize=fuzzer-no-link)
    add_link_options(-fsanitize=address,undefined)
    # The main build checks the Windows sources (against Qt's headers, which this build does not look for).
    set(VERIV_MINGW_CXX "")
endif()

# One fuzz target and its bounded run as a test: libFuzzer starts from the seeds in the tree
# (corpus/<name>/ beside the caller) and keeps what it finds in the build folder, for the next run.
#   add_veriv_fuzzer(NAME <name> SOURCES <files...> LIBRARIES <libs...>)
# Nothing is built outside the sanitizer build.
function(add_veriv_fuzzer)
    if(NOT VERIV_SANITIZE)
        return()
    endif()
    cmake_parse_arguments(F "" "NAME" "SOURCES;LIBRARIES" ${ARGN})
    add_executable(${F_NAME} ${F_SOURCES})
    target_link_libraries(${F_NAME} PRIVATE ${F_LIBRARIES})
    target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
    veriv_warnings(${F_NAME})
    set(seeds ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${F_NAME})
    if(NOT IS_DIRECTORY ${seeds})
        message(FATAL_ERROR "the fuzz target ${F_NAME} has no seed corpus at ${seeds}")
    endif()
    set(found ${CMAKE_CURRENT_BINARY_DIR}/corpus-${F_NAME})
    file(MAKE_DIRECTORY ${found})
    add_test(NAME ${F_NAME}
        COMMAND ${F_NAME} -max_total_time=${VERIV_FUZZ_SECONDS} -timeout=10 -rss_limit_mb=2048
            -print_final_stats=1 -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/${F_NAME}- ${found} ${seeds})
    set_tests_properties(${F_NAME} PROPERTIES LABELS fuzz TIMEOUT 120)
endfunction()
