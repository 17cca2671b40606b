# Installing on Linux (cmake --install) and the Debian package (cpack): the executable, its desktop entry, the
# icons in the hicolor theme, the AppStream metainfo, a manual page and the package's documents.
include(GNUInstallDirs)

# The day the release in VERSION was made: the metainfo's release entry and the package's change log.
set(VERIV_RELEASE_DATE 2026-03-09)
set(VERIV_PACKAGE_MAINTAINER "velmora <packages@velmora.invalid>" CACHE STRING
    "Maintainer of the Debian package, \"name <address>\"")
set(VERIV_HOMEPAGE "https://velmora.invalid/veriv" CACHE STRING
    "The product's home page: the metainfo's homepage link and the package's Homepage field")

set(linux_files ${PROJECT_SOURCE_DIR}/host/config/linux)
set(package_files ${PROJECT_BINARY_DIR}/package-files)
set(app_id com.velmora.veriv.desktop-local)
set(doc_folder ${CMAKE_INSTALL_DATADIR}/doc/velmora-vede-veriv)

install(TARGETS velmora-vede-veriv RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${linux_files}/${app_id}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 16 24 32 48 64 256)
    install(FILES ${PROJECT_SOURCE_DIR}/host/config/icons/icon-${size}.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${app_id}.png)
endforeach()
configure_file(${linux_files}/${app_id}.metainfo.xml.in ${package_files}/${app_id}.metainfo.xml @ONLY)
install(FILES ${package_files}/${app_id}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Debian wants the manual page and the change log compressed without a time stamp (gzip -n).
execute_process(COMMAND date -u -R -d ${VERIV_RELEASE_DATE}
    OUTPUT_VARIABLE VERIV_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VERIV_PACKAGE_MAINTAINER})
configure_file(${linux_files}/velmora-vede-veriv.1.in ${package_files}/velmora-vede-veriv.1 @ONLY)
configure_file(${linux_files}/changelog.in ${package_files}/changelog @ONLY)
foreach(file velmora-vede-veriv.1 changelog)
    execute_process(COMMAND gzip -9nkf ${package_files}/${file} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
install(FILES ${package_files}/velmora-vede-veriv.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${package_files}/changelog.gz ${linux_files}/copyright DESTINATION ${doc_folder})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora-vede-veriv)
set(CPACK_PACKAGE_VENDOR velmora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "voice chat for gaming clubs (on-premises)")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Velmora Vede Veriv is the desktop client of a gaming club's voice-chat server
on the local network. Players sign in by nickname or by their PC, talk in voice
rooms with push-to-talk that works while a game has the focus, see a microphone
badge over fullscreen games, share their screen, chat per room and find
teammates on a looking-for-group board. The user interface is in Russian.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${VERIV_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Dependencies from the libraries it links (dpkg-shlibdeps); Debian's web engine library names its helper
# process package there too.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
