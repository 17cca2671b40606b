# Installing on Windows (cmake --install) and the installer (cpack, NSIS): the executable with the Qt
# libraries, plug-ins and web engine that windeployqt gathers beside it. Written for the MSVC build of
# docs/windows.md; not built on this project's Linux machines.
set(CMAKE_INSTALL_BINDIR .)
install(TARGETS velmora-vede-veriv RUNTIME DESTINATION .)

# windeployqt copies what the executable needs from Qt (QtWebEngineProcess.exe, resources, translations,
# plug-ins) and the compiler's runtime next to the installed executable.
find_program(VERIV_WINDEPLOYQT windeployqt HINTS ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS} REQUIRED)
install(CODE "
    execute_process(COMMAND \"${VERIV_WINDEPLOYQT}\" --release --no-translations --compiler-runtime
                            \"\${CMAKE_INSTALL_PREFIX}/velmora-vede-veriv.exe\"
                    COMMAND_ERROR_IS_FATAL ANY)
")

set(CPACK_GENERATOR NSIS)
set(CPACK_PACKAGE_NAME "Velmora Vede Veriv")
set(CPACK_PACKAGE_VENDOR velmora)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Velmora Vede Veriv - Voice chat for gaming clubs (on-premises)")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Velmora Vede Veriv")
set(CPACK_PACKAGE_EXECUTABLES velmora-vede-veriv "Velmora Vede Veriv")
set(CPACK_PACKAGE_FILE_NAME velmora-vede-veriv-${PROJECT_VERSION}-win64)
# One installation for every account of the PC, in Program Files; CPack's installer asks for administrator
# rights and then makes the Start menu entry for all users.
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/host/config/win32_app.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/host/config/win32_app.ico)
set(CPACK_NSIS_INSTALLED_ICON_NAME velmora-vede-veriv.exe)
set(CPACK_NSIS_DISPLAY_NAME "Velmora Vede Veriv")
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
include(CPack)
