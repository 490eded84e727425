# `cmake --install` and the Debian package: the program, its feed with the pages
# it serves, the menu entry, the icon and the licences.
include(GNUInstallDirs)

if(TARGET pricelet)
    install(TARGETS pricelet RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
    # Started by the program only, so not on PATH; found from the program's
    # folder as ../lib/pricelet.
    install(TARGETS pricelet-window RUNTIME DESTINATION "lib/pricelet")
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

# As Debian builds the programs it installs: symbols bound at the start, so
# that the relocations can be read-only all along, and, once stripped, none of
# the compilers' notes that dh_strip also removes.
foreach(program pricelet pricelet-feed)
    if(TARGET ${program})
        target_link_options(${program} PRIVATE LINKER:-z,relro LINKER:-z,now)
    endif()
endforeach()
install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
        foreach(program pricelet pricelet-feed)
            set(file \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\")
            if(EXISTS \"\${file}\")
                execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                                        --remove-section=.note \"\${file}\" COMMAND_ERROR_IS_FATAL ANY)
            endif()
        endforeach()
    endif()")

# The feed as a system service that every user of the machine shares: the
# package enables its sockets on installation (the maintainer scripts), and the
# first connection starts it. Other prefixes get the units too, unused.
install(FILES packaging/systemd/pricelet-feed.socket packaging/systemd/pricelet-feed.service
        DESTINATION lib/systemd/system)

# What a Debian user looks for beside the programs: their manual pages, the
# package's changelog, and the nginx sites and refresh script as examples.
# Both go compressed, as Debian policy wants; -n keeps the file reproducible.
file(STRINGS packaging/debian/changelog changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^pricelet \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "packaging/debian/changelog starts with '${changelog_head}': "
                        "add an entry for ${PROJECT_VERSION}")
endif()
set(compressed_docs)
foreach(doc packaging/man/pricelet.1 packaging/man/pricelet-feed.1 packaging/debian/changelog)
    get_filename_component(doc_name "${doc}" NAME)
    set(compressed "${CMAKE_BINARY_DIR}/packaging/${doc_name}.gz")
    add_custom_command(
        OUTPUT "${compressed}"
        COMMAND gzip -9n -c "${CMAKE_SOURCE_DIR}/${doc}" > "${compressed}"
        DEPENDS "${doc}"
        VERBATIM)
    list(APPEND compressed_docs "${compressed}")
endforeach()
add_custom_target(pricelet_compressed_docs ALL DEPENDS ${compressed_docs})
install(FILES "${CMAKE_BINARY_DIR}/packaging/pricelet.1.gz" "${CMAKE_BINARY_DIR}/packaging/pricelet-feed.1.gz"
        DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES "${CMAKE_BINARY_DIR}/packaging/changelog.gz" DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/pricelet")
install(FILES packaging/nginx/pricelet-export.conf packaging/nginx/pricelet-export-site.conf
              packaging/nginx/pricelet-feed-cache.conf
        DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/pricelet/examples/nginx")
install(PROGRAMS packaging/nginx/refresh-export
        DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/pricelet/examples/nginx")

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
