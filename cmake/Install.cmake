# SPDX-License-Identifier: GPL-2.0-or-later
# What `cmake --install` puts where, and the Debian package `cpack -G DEB` makes of it.
include(GNUInstallDirs)

# The release date is the one on this version's entry in CHANGELOG.md: a version without an
# entry does not configure.
file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md GNARF_RELEASE_LINE
     REGEX "^## ${PROJECT_VERSION} - [0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$")
if(NOT GNARF_RELEASE_LINE)
  message(FATAL_ERROR "CHANGELOG.md has no entry '## ${PROJECT_VERSION} - YYYY-MM-DD' for the version in CMakeLists.txt")
endif()
string(REGEX REPLACE ".* - " "" GNARF_RELEASE_DATE "${GNARF_RELEASE_LINE}")

install(TARGETS gnarfelwump gnarfelwump-render RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Manual pages: roff under man/, the build fills in version and date and compresses them.
set(GNARF_MAN_PAGES)
foreach(page gnarfelwump gnarfelwump-render)
  set(roff ${CMAKE_BINARY_DIR}/man/${page}.6)
  configure_file(man/${page}.6.in ${roff} @ONLY)
  add_custom_command(OUTPUT ${roff}.gz COMMAND gzip -9nkf ${roff} DEPENDS ${roff} VERBATIM)
  list(APPEND GNARF_MAN_PAGES ${roff}.gz)
endforeach()
add_custom_target(man-pages ALL DEPENDS ${GNARF_MAN_PAGES})
install(FILES ${GNARF_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

# Desktop entry, AppStream metadata and the icon. The screenshots are docs/scenes at the project's
# web address.
set(GNARF_SCREENSHOTS_URL "https://plinkvex.example/gnarfelwump/docs/scenes" CACHE STRING
    "Where the AppStream screenshots (docs/scenes) are published")
set(GNARF_METAINFO ${CMAKE_BINARY_DIR}/example.plinkvex.Gnarfelwump.metainfo.xml)
configure_file(packaging/example.plinkvex.Gnarfelwump.metainfo.xml.in ${GNARF_METAINFO} @ONLY)
install(FILES packaging/gnarfelwump.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${GNARF_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icon is made at build time by the render itself: its snapshot of the face scene, cut out and
# scaled to each size of the hicolor theme. Nothing generated is committed, and the icon is always
# the picture the program draws.
set(GNARF_ICON_SIZES 16 22 24 32 48 64 128 256)
set(GNARF_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
set(GNARF_ICONS)
foreach(size ${GNARF_ICON_SIZES})
  list(APPEND GNARF_ICONS ${GNARF_ICON_DIR}/${size}x${size}/gnarfelwump.png)
  install(FILES ${GNARF_ICON_DIR}/${size}x${size}/gnarfelwump.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_executable(make-icon tools/make-icon.cpp)
target_link_libraries(make-icon PRIVATE PNG::PNG)
add_custom_command(
  OUTPUT ${GNARF_ICONS}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${GNARF_ICON_DIR}/snapshots
  COMMAND gnarfelwump-render --clock 12:00:00 --key 30 --quiet --snapshots ${GNARF_ICON_DIR}/snapshots
  COMMAND make-icon ${GNARF_ICON_DIR}/snapshots/04-face.png ${GNARF_ICON_DIR} ${GNARF_ICON_SIZES}
  DEPENDS gnarfelwump-render make-icon
  COMMENT "Making the icon from the face scene"
  VERBATIM)
add_custom_target(icons ALL DEPENDS ${GNARF_ICONS})

# The copyright notice and the changelog, where Debian keeps them.
set(GNARF_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/gnarfelwump)
set(GNARF_MAINTAINER "Gnarfelwump maintainers <maintainers@users.noreply.c-seed-ae975785.example>")
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
                   COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/CHANGELOG.md -DOUT=${CMAKE_BINARY_DIR}/changelog
                           -DPACKAGE=gnarfelwump -DMAINTAINER=${GNARF_MAINTAINER}
                           -P ${PROJECT_SOURCE_DIR}/packaging/DebianChangelog.cmake
                   COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/changelog
                   DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/packaging/DebianChangelog.cmake
                   VERBATIM)
add_custom_target(changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/changelog.gz)
install(FILES packaging/copyright ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION ${GNARF_DOC_DIR})

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME gnarfelwump)
set(CPACK_PACKAGE_VENDOR Plinkvex)
set(CPACK_PACKAGE_CONTACT ${GNARF_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "little 1990s PC demo by Plinkvex, played and rendered")
set(CPACK_PACKAGE_DESCRIPTION "\
Gnarfelwump is the first production of Plinkvex, a two-person demo group:
a little PC demo in text and VGA graphics that plays a fixed run of scenes.
This edition plays it on the clock of a virtual 486-class PC, so every
scene lasts as long as it did.
.
gnarfelwump plays it in a full-screen window; gnarfelwump-render writes it,
bit for bit reproducibly, to a video, an animated GIF or PNG pictures.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # gnarfelwump_VERSION_ARCH.deb
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)  # "games" would want the programs in /usr/games
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # Depends from the shared libraries the programs link
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS ffmpeg)  # only the .mp4, .webm and .avi outputs need the program
set(CPACK_STRIP_FILES ON)
include(CPack)
