# The Windows layer, cross-built with mingw-w64 (cmake/mingw-w64.cmake): the Qt-free cores, the Windows
# platform sources and their GoogleTest suites, run by ctest under Wine. Qt is not available for mingw here,
# so the Qt shells and the application are left out; host/app's core also needs Brotli, which Debian does
# not package for mingw.

# nlohmann-json is header-only: its headers alone, not /usr/include with the host's C library beside them.
find_path(VERIV_NLOHMANN_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(nlohmann_folder ${PROJECT_BINARY_DIR}/third-party/include)
file(MAKE_DIRECTORY ${nlohmann_folder})
file(CREATE_LINK ${VERIV_NLOHMANN_INCLUDE}/nlohmann ${nlohmann_folder}/nlohmann SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${nlohmann_folder})

# GoogleTest from the sources Debian ships (package googletest).
set(VERIV_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources to build for Windows")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
# Its list defines the GTest:: names the suites link.
add_subdirectory(${VERIV_GOOGLETEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

# The private Wine prefix is made once before the first test; after the last, ctest waits for its server
# to end, so nothing of the run stays behind.
if(NOT VERIV_WINE)
    message(WARNING "Wine not found: the Windows tests are built but ctest cannot run them")
else()
    get_filename_component(wine_folder ${VERIV_WINE} DIRECTORY)
    find_program(VERIV_WINEBOOT wineboot HINTS ${wine_folder} REQUIRED)
    find_program(VERIV_WINESERVER wineserver HINTS ${wine_folder} REQUIRED)
    add_test(NAME wine_prefix COMMAND ${VERIV_WINE_ENVIRONMENT} ${VERIV_WINEBOOT} --init)
    set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine TIMEOUT 300)
    add_test(NAME wine_server_end COMMAND ${VERIV_WINE_ENVIRONMENT} ${VERIV_WINESERVER} --wait)
    set_tests_properties(wine_server_end PROPERTIES FIXTURES_CLEANUP wine)
endif()

add_subdirectory(host/text)
add_subdirectory(host/settings)
add_subdirectory(host/machine_id)
add_subdirectory(host/commands)
add_subdirectory(host/config)
add_subdirectory(host/ptt)
add_subdirectory(host/overlay)
