# Cross-builds the host's Windows layer (Qt-free cores, Windows platform sources and their tests) with
# Debian's mingw-w64 and runs the tests under Wine:
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
#   cmake --build build-windows && ctest --test-dir build-windows
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VERIV_MINGW_TRIPLE x86_64-w64-mingw32)
# The POSIX thread model gives std::thread and std::mutex; the win32 model lacks them in GCC 12.
find_program(CMAKE_C_COMPILER NAMES ${VERIV_MINGW_TRIPLE}-gcc-posix ${VERIV_MINGW_TRIPLE}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${VERIV_MINGW_TRIPLE}-g++-posix ${VERIV_MINGW_TRIPLE}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${VERIV_MINGW_TRIPLE}-windres REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${VERIV_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Self-contained executables: Wine then needs no MinGW runtime DLLs on its search path.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)

# Tests run through Wine with a private prefix in the build folder, never the user's ~/.wine.
# No Mono or Gecko: nothing here needs .NET or HTML, and Wine would offer to download them.
find_program(VERIV_WINE NAMES wine wine64)
if(VERIV_WINE)
    set(VERIV_WINE_ENVIRONMENT /usr/bin/env WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix WINEDEBUG=-all
        WINEDLLOVERRIDES=mscoree,mshtml=)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${VERIV_WINE_ENVIRONMENT} ${VERIV_WINE})
endif()
