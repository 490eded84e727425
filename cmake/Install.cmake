# `cmake --install` and the Debian package: the program, its feed with the pages
# it serves, the menu entry, the icon and the licences.
include(GNUInstallDirs)

if(TARGET pricelet)
    install(TARGETS pricelet RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
    install(FILES packaging/pricelet.desktop DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
    install(FILES src/resources/icons/tray_unchanged.svg
            DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps"
            RENAME pricelet.svg)
endif()

install(TARGETS pricelet-feed RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(DIRECTORY feed/web/ DESTINATION "${CMAKE_INSTALL_DATADIR}/pricelet-feed/web"
        PATTERN "package*.json" EXCLUDE)
install(DIRECTORY "${CMAKE_BINARY_DIR}/feed/web/node_modules"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/pricelet-feed/web"
        PATTERN ".package-lock.json" EXCLUDE)

# The feed as a system service that every user of the machine shares: the
# package enables its sockets on installation (the maintainer scripts), and the
# first connection starts it. Other prefixes get the units too, unused.
install(FILES packaging/systemd/pricelet-feed.socket packaging/systemd/pricelet-feed.service
        DESTINATION lib/systemd/system)

set(copyright_file "${CMAKE_BINARY_DIR}/packaging/copyright")
add_custom_command(
    OUTPUT "${copyright_file}"
    COMMAND "${CMAKE_COMMAND}" "-DTEMPLATE=${CMAKE_SOURCE_DIR}/packaging/copyright.in"
            "-DHEADER=${PICOJSON_INCLUDE_DIR}/picojson.h"
            "-DJQPLOT=${CMAKE_BINARY_DIR}/feed/web/node_modules/jqplot/package.json"
            "-DOUTPUT=${copyright_file}" -P "${CMAKE_SOURCE_DIR}/packaging/copyright.cmake"
    DEPENDS packaging/copyright.in packaging/copyright.cmake cmake/HeaderLicence.cmake
            "${PICOJSON_INCLUDE_DIR}/picojson.h"
            pricelet_feed_web
    VERBATIM)
add_custom_target(pricelet_copyright ALL DEPENDS "${copyright_file}")
install(FILES "${copyright_file}" DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/pricelet")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pricelet)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "The Pricelet project")
set(CPACK_PACKAGE_CONTACT "The Pricelet project <pricelet@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Bitcoin price in the notification area")
set(CPACK_PACKAGE_DESCRIPTION
    "Pricelet lives in the notification area and watches the Bitcoin price: the
tooltip shows the price and its yen value, the icon shows rise and fall,
balloons announce each move and new news items, and its window shows the
market pages with two BTC/currency calculators. The user interface is
Japanese. pricelet-feed, a system service on loopback shared by every user,
serves the market pages and the live prices it reads.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY pricelet)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# What the libraries do not tell dpkg-shlibdeps: the desktop's browser opener,
# a font for Japanese text, the tray and notifications, and the pages' scripts;
# Qt's Japanese texts for standard buttons and its Wayland platform plugin.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "xdg-utils, fonts-ipafont-gothic | fonts-noto-cjk, libjs-jquery, libjs-jquery-ui, qt6-translations-l10n, qt6-wayland, ca-certificates, init-system-helpers (>= 1.54~)")
# Enable, start, stop and forget the feed's units as debhelper's scripts do.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    "${CMAKE_SOURCE_DIR}/packaging/debian/postinst;${CMAKE_SOURCE_DIR}/packaging/debian/prerm;${CMAKE_SOURCE_DIR}/packaging/debian/postrm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
include(CPack)
