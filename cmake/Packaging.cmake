# The desktop's view of Corvala and its Debian package: the desktop entry, the
# icons, the AppStream metainfo and the man page, staged in the build tree's
# share/ like the resources and installed beside them; then CPack's package.
# Every one of them is named by the application ID.
set(CORVALA_APP_ID org.corvala.Corvala)
# What a distributor sets (with CORVALA_MAINTAINER, CORVALA_HOMEPAGE and
# CORVALA_DOCS_URL in the top CMakeLists.txt): where the AppStream metainfo
# says its screenshots are. The default is a placeholder.
set(CORVALA_SCREENSHOT_URL "https://${CORVALA_HOSTED_HOST}/screenshots/" CACHE STRING
  "Where the AppStream metainfo says its screenshots (docs/screenshots/*.png) are published")

# The name the desktop shows, as Product::name() answers it.
set(CORVALA_DISPLAY_NAME "${CORVALA_PRODUCT_NAME}")
if(CORVALA_DISPLAY_NAME STREQUAL "")
  set(CORVALA_DISPLAY_NAME Corvala)
endif()

find_program(CORVALA_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(CORVALA_GZIP gzip REQUIRED)

set(data_dir ${PROJECT_SOURCE_DIR}/data)
set(stage_share ${CORVALA_STAGE_DIR}/share)

# The desktop entry and the metainfo carry their texts in every language of
# po/ (GenericName[de]=…, xml:lang="de"), which msgfmt writes into the
# configured English files.
set(entry_template ${CMAKE_CURRENT_BINARY_DIR}/desktop/${CORVALA_APP_ID}.desktop)
set(metainfo_template ${CMAKE_CURRENT_BINARY_DIR}/metainfo/${CORVALA_APP_ID}.metainfo.xml)
configure_file(${data_dir}/${CORVALA_APP_ID}.desktop.in ${entry_template} @ONLY)
configure_file(${data_dir}/${CORVALA_APP_ID}.metainfo.xml.in ${metainfo_template} @ONLY)
set(entry ${stage_share}/applications/${CORVALA_APP_ID}.desktop)
set(metainfo ${stage_share}/metainfo/${CORVALA_APP_ID}.metainfo.xml)
add_custom_command(OUTPUT ${entry}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${stage_share}/applications
  COMMAND ${CORVALA_MSGFMT} --desktop --template=${entry_template} -d ${PROJECT_SOURCE_DIR}/po --output-file=${entry}
  DEPENDS ${entry_template} ${CORVALA_PO_FILES}
  VERBATIM)
add_custom_command(OUTPUT ${metainfo}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${stage_share}/metainfo
  COMMAND ${CORVALA_MSGFMT} --xml --template=${metainfo_template} -d ${PROJECT_SOURCE_DIR}/po --output-file=${metainfo}
  DEPENDS ${metainfo_template} ${CORVALA_PO_FILES}
  VERBATIM)
configure_file(${data_dir}/corvala.1.in ${CMAKE_CURRENT_BINARY_DIR}/corvala.1 @ONLY)
configure_file(${data_dir}/icons/${CORVALA_APP_ID}.svg ${stage_share}/icons/hicolor/scalable/apps/${CORVALA_APP_ID}.svg COPYONLY)
configure_file(${data_dir}/icons/${CORVALA_APP_ID}-symbolic.svg ${stage_share}/icons/hicolor/symbolic/apps/${CORVALA_APP_ID}-symbolic.svg COPYONLY)

# Debian ships its manual pages compressed, and man reads them so anywhere.
set(man_page ${stage_share}/man/man1/corvala.1.gz)
add_custom_command(OUTPUT ${man_page}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${stage_share}/man/man1
  COMMAND ${CORVALA_GZIP} -9 -n -c ${CMAKE_CURRENT_BINARY_DIR}/corvala.1 > ${man_page}
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/corvala.1
  VERBATIM)

# The fixed sizes are drawn from the scalable icon, so they never disagree with it.
set(icon_files ${man_page} ${entry} ${metainfo})
foreach(size 16 24 32 48 64 128 256 512)
  set(folder ${stage_share}/icons/hicolor/${size}x${size}/apps)
  add_custom_command(OUTPUT ${folder}/${CORVALA_APP_ID}.png
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${CORVALA_RSVG_CONVERT} --width ${size} --height ${size} --output ${folder}/${CORVALA_APP_ID}.png ${data_dir}/icons/${CORVALA_APP_ID}.svg
    DEPENDS ${data_dir}/icons/${CORVALA_APP_ID}.svg
    VERBATIM)
  list(APPEND icon_files ${folder}/${CORVALA_APP_ID}.png)
endforeach()
add_custom_target(corvala_desktop_files ALL DEPENDS ${icon_files})
add_dependencies(corvala corvala_desktop_files)

# The copyright file (machine-readable, DEP-5) and the changelog, where
# Debian keeps them; the changelog compressed as Debian ships it.
configure_file(${data_dir}/copyright.in ${CMAKE_CURRENT_BINARY_DIR}/doc/copyright @ONLY)
# The release's own date, so that the package is the same at every build.
set(CORVALA_CHANGELOG_DATE "Fri, 18 Dec 2026 20:00:00 +0000")
configure_file(${data_dir}/changelog.in ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog @ONLY)
set(changelog ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog.gz)
add_custom_command(OUTPUT ${changelog}
  COMMAND ${CORVALA_GZIP} -9 -n -c ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog > ${changelog}
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog
  VERBATIM)
add_custom_target(corvala_package_documents ALL DEPENDS ${changelog})

install(DIRECTORY ${stage_share}/applications ${stage_share}/icons ${stage_share}/metainfo DESTINATION ${CMAKE_INSTALL_DATADIR})
install(FILES ${man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/doc/copyright ${changelog} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/corvala)
install(FILES ${data_dir}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME corvala)

# The session bus starts Corvala when the desktop activates it with nothing
# running (DBusActivatable in the desktop entry). The service file names the
# installed program by its full path, so it is written at install time, when
# the prefix is known.
file(READ ${data_dir}/${CORVALA_APP_ID}.service.in service_template)
install(CODE "
  set(CORVALA_INSTALLED_EXECUTABLE \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/corvala\")
  string(CONFIGURE \"${service_template}\" service @ONLY)
  file(WRITE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/dbus-1/services/${CORVALA_APP_ID}.service\" \"\${service}\")
")

# Debian ships programs without the compilers' .comment section, which
# strip keeps; it goes here, after the program is installed.
find_program(CORVALA_OBJCOPY objcopy)
if(CORVALA_OBJCOPY)
  install(CODE "
    execute_process(COMMAND ${CORVALA_OBJCOPY} --remove-section=.comment
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/corvala\")
  ")
endif()

# The Debian package. dpkg-shlibdeps names the libraries the program links
# (WebKit2GTK 4.1, GTK 3, libhandy, uriparser, GLib, libsoup) with their
# versions; the demonstration package's programs are named here, since
# share/corvala/php/php and postgres/bin are links into them.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvala)
set(CPACK_PACKAGE_VENDOR "The Corvala developers")
set(CPACK_PACKAGE_CONTACT "${CORVALA_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CORVALA_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "web application in windows of its own")
# Debian's control file takes the long description in lines of at most 80
# characters, each begun by a space (which CPack adds); an empty line is " .".
set(CPACK_PACKAGE_DESCRIPTION "Corvala shows one web application in windows of its own and supplies the
desktop around it: a main menu, several windows, downloads, page dialogs,
printing, zoom, and a cover over the page while its server starts or when a
page cannot be reached.
.
In local mode it runs the web application on this computer, with a database
of its own (PostgreSQL 15, served by nginx and PHP-FPM), and stops it again
when it quits. In hosted mode it opens a hosted service at an address the
user can change. The application's own addresses stay in its windows; web,
mail and telephone addresses go to the desktop's default applications.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${CORVALA_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The engine captures from cameras and microphones through GStreamer's v4l2 and PulseAudio sources.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "gstreamer1.0-plugins-good")
if(TARGET corvala_demo)
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", php8.2-cli, php8.2-fpm, php8.2-pgsql, postgresql-15, nginx-light | nginx")
endif()
include(CPack)

if(CORVALA_BUILD_TESTS)
  add_subdirectory(tests/packaging)
endif()
