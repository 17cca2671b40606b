# Shared build helpers of the host.

# Warnings for every target of ours; -Werror when VERIV_WERROR is on (CI).
function(veriv_warnings target)
    if(MSVC)
        # Sources are UTF-8 (Russian texts); MSVC would read them in the system's code page.
        target_compile_options(${target} PRIVATE /W4 /permissive- /utf-8)
        if(VERIV_WERROR)
            target_compile_options(${target} PRIVATE /WX)
        endif()
        return()
    endif()
    # -Wrestrict is off: GCC 12 reports it falsely for "literal" + std::string at -O2 (GCC bug 105329).
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
        $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)
    if(VERIV_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# A plain C++ core library (no Qt, no platform headers) with sources relative to the caller. The build folder's
# host/ holds generated headers (config/version.h).
function(veriv_core_library name)
    add_library(${name} STATIC ${ARGN})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/host ${PROJECT_BINARY_DIR}/host)
    veriv_warnings(${name})
endfunction()

# One GoogleTest executable registered with CTest.
#   add_veriv_test(NAME <name> SOURCES <files...> LIBRARIES <libs...> [LABELS <labels...>] [TIMEOUT <s>])
# Nothing is built when BUILD_TESTING is off: a build without GoogleTest.
function(add_veriv_test)
    if(NOT BUILD_TESTING)
        return()
    endif()
    cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBRARIES;LABELS" ${ARGN})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 60)
    endif()
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBRARIES} GTest::gtest GTest::gtest_main GTest::gmock)
    veriv_warnings(${T_NAME})
    # GCC 12 at -O2 reports case tables of aggregates holding std::string as maybe-uninitialized (false).
    target_compile_options(${T_NAME} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)
    if(CMAKE_CROSSCOMPILING)
        # One test per executable: every start of an emulated program costs far more than a case.
        add_test(NAME ${T_NAME} COMMAND ${T_NAME} --gtest_brief=1)
        set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "unit;${T_LABELS}"
            FIXTURES_REQUIRED wine)
    else()
        gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 30
            PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "unit;${T_LABELS}")
    endif()
endfunction()
include(GoogleTest)

# Lets a test read the key names both halves must agree on (host/testing/key_cases.h).
function(veriv_read_key_cases target)
    if(NOT BUILD_TESTING)
        return()
    endif()
    target_compile_definitions(${target} PRIVATE VERIV_KEY_CASES_FILE="${PROJECT_SOURCE_DIR}/tests/key-cases.json")
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/host)
endfunction()

# Windows-only sources: syntax-checked with mingw-w64 by the windows-compile-check target, never linked here.
#   veriv_add_windows_sources(<files...>)   (paths relative to the calling CMakeLists.txt)
if(NOT WIN32)
    find_program(VERIV_MINGW_CXX NAMES x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-g++)
endif()
# nlohmann-json's and Brotli's headers alone, for Windows files that include them (not /usr/include with the
# C library).
if(VERIV_MINGW_CXX)
    find_path(VERIV_NLOHMANN_INCLUDE nlohmann/json.hpp PATHS /usr/include REQUIRED)
    set(VERIV_WINDOWS_CHECK_INCLUDE ${CMAKE_BINARY_DIR}/windows-compile-check/include)
    file(MAKE_DIRECTORY ${VERIV_WINDOWS_CHECK_INCLUDE})
    file(CREATE_LINK ${VERIV_NLOHMANN_INCLUDE}/nlohmann ${VERIV_WINDOWS_CHECK_INCLUDE}/nlohmann SYMBOLIC)
    find_path(VERIV_BROTLI_INCLUDE brotli/decode.h PATHS /usr/include REQUIRED)
    file(CREATE_LINK ${VERIV_BROTLI_INCLUDE}/brotli ${VERIV_WINDOWS_CHECK_INCLUDE}/brotli SYMBOLIC)
endif()
#   veriv_add_windows_sources(QT <files...>) checks Qt shell files against this machine's Qt headers: not
#   Qt's Windows build, but enough to show that a file needs no POSIX or X11 header on Windows.
function(veriv_add_windows_sources)
    if(NOT VERIV_MINGW_CXX)
        return()
    endif()
    cmake_parse_arguments(W "QT" "" "" ${ARGN})
    set(qt_includes)
    if(W_QT)
        set(qt_folders)
        foreach(module Core Gui Widgets Network WebEngineCore WebEngineWidgets WebChannel)
            get_target_property(dirs Qt6::${module} INTERFACE_INCLUDE_DIRECTORIES)
            list(APPEND qt_folders ${dirs})
        endforeach()
        list(REMOVE_DUPLICATES qt_folders)
        foreach(folder ${qt_folders})
            list(APPEND qt_includes -isystem ${folder})
        endforeach()
    endif()
    foreach(source ${W_UNPARSED_ARGUMENTS})
        get_filename_component(path ${source} ABSOLUTE)
        file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${path})
        string(REPLACE "/" "_" stamp_name ${relative})
        set(stamp ${PROJECT_BINARY_DIR}/windows-compile-check/${stamp_name}.stamp)
        add_custom_command(
            OUTPUT ${stamp}
            COMMAND ${VERIV_MINGW_CXX} -std=c++20 -Wall -Wextra -Werror -fsyntax-only
                    -DUNICODE -D_UNICODE -I${PROJECT_SOURCE_DIR}/host -I${PROJECT_BINARY_DIR}/host
                    -I${CMAKE_CURRENT_BINARY_DIR} -I${VERIV_WINDOWS_CHECK_INCLUDE} ${qt_includes} ${path}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/windows-compile-check
            COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
            DEPENDS ${path}
            IMPLICIT_DEPENDS CXX ${path}
            COMMENT "mingw-w64 syntax check ${relative}"
            VERBATIM)
        string(MD5 target_hash ${relative})
        add_custom_target(wincheck_${target_hash} DEPENDS ${stamp})
        add_dependencies(windows-compile-check wincheck_${target_hash})
    endforeach()
endfunction()

# A module's platform files, chosen by the platform being built; on Linux the Windows files are
# syntax-checked by windows-compile-check instead.
#   veriv_platform_sources(<target> [LINUX <files...>] [LINUX_LIBRARIES <libs...>] [WINDOWS <files...>]
#                          [WINDOWS_LIBRARIES <libs...>])
function(veriv_platform_sources target)
    cmake_parse_arguments(P "" "" "LINUX;LINUX_LIBRARIES;WINDOWS;WINDOWS_LIBRARIES" ${ARGN})
    if(WIN32)
        target_sources(${target} PRIVATE ${P_WINDOWS})
        target_link_libraries(${target} PUBLIC ${P_WINDOWS_LIBRARIES})
    else()
        target_sources(${target} PRIVATE ${P_LINUX})
        target_link_libraries(${target} PUBLIC ${P_LINUX_LIBRARIES})
        veriv_add_windows_sources(${P_WINDOWS})
    endif()
endfunction()

# Shell files for the Qt version being built against, where Qt's API differs: the QT6_4 files for Qt 6.4 to 6.7,
# the QT6_8 files for 6.8 and later (6.8 replaced the page's permission calls; the screen picker's signal came in
# 6.7, and is used from 6.8 on with them). The logic stays in shared files; these only adapt the calls.
#   veriv_qt_version_sources(<target> QT6_4 <files...> QT6_8 <files...>)
function(veriv_qt_version_sources target)
    cmake_parse_arguments(Q "" "" "QT6_4;QT6_8" ${ARGN})
    if(Qt6_VERSION VERSION_GREATER_EQUAL 6.8)
        set(chosen ${Q_QT6_8})
    else()
        set(chosen ${Q_QT6_4})
    endif()
    target_sources(${target} PRIVATE ${chosen})
    veriv_add_windows_sources(QT ${chosen})
endfunction()
