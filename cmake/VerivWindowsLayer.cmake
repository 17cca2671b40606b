# What the Windows layer build needs before the modules: it cross-builds with mingw-w64
# (cmake/mingw-w64.cmake) the Qt-free cores, the Windows platform files and their GoogleTest suites, run by
# ctest under Wine. Qt is not available for mingw here, so the Qt shells and the application are left out;
# of host/app only the start-up rules are built: its document lookup needs Brotli, which Debian does not
# package for mingw.

# Header-only pieces of the build machine, linked into a folder of their own rather than adding
# /usr/include with the host's C library: nlohmann-json, and X11's keysym names that the key table's test
# compares with.
set(third_party ${PROJECT_BINARY_DIR}/third-party)
find_path(VERIV_NLOHMANN_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
file(MAKE_DIRECTORY ${third_party}/json)
file(CREATE_LINK ${VERIV_NLOHMANN_INCLUDE}/nlohmann ${third_party}/json/nlohmann SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${third_party}/json)
find_path(VERIV_KEYSYM_INCLUDE X11/keysymdef.h PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
file(MAKE_DIRECTORY ${third_party}/keysyms/X11)
foreach(header keysym.h keysymdef.h)
    file(CREATE_LINK ${VERIV_KEYSYM_INCLUDE}/X11/${header} ${third_party}/keysyms/X11/${header} SYMBOLIC)
endforeach()
add_library(veriv_x11_keysym_names INTERFACE)
target_include_directories(veriv_x11_keysym_names SYSTEM INTERFACE ${third_party}/keysyms)

# GoogleTest from the sources Debian ships (package googletest).
set(VERIV_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources to build for Windows")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
# Its list defines the GTest:: names the suites link.
add_subdirectory(${VERIV_GOOGLETEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

# The private Wine prefix is made once before the first test; after the last, its server is ended, so
# nothing of the run stays behind.
if(NOT VERIV_WINE)
    message(WARNING "Wine not found: the Windows tests are built but ctest cannot run them")
else()
    get_filename_component(wine_folder ${VERIV_WINE} DIRECTORY)
    find_program(VERIV_WINEBOOT wineboot HINTS ${wine_folder} REQUIRED)
    find_program(VERIV_WINESERVER wineserver HINTS ${wine_folder} REQUIRED)
    add_test(NAME wine_prefix COMMAND ${VERIV_WINE_ENVIRONMENT} ${VERIV_WINEBOOT} --init)
    set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine TIMEOUT 300)
    # Ends what is left of the prefix's processes (a console host of an ended program can keep Wine's
    # session alive); finding no server running is fine.
    add_test(NAME wine_server_end COMMAND ${VERIV_WINE_ENVIRONMENT} sh -c "\"$0\" --kill || true" ${VERIV_WINESERVER})
    set_tests_properties(wine_server_end PROPERTIES FIXTURES_CLEANUP wine)
endif()
