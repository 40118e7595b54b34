# SPDX-License-Identifier: GPL-2.0-or-later
# What `cmake --install` puts where; debian/*.install split it into the two Debian packages.
include(GNUInstallDirs)
# Two install components, the two Debian packages: gnarfelwump (the player, everything it shows in a
# desktop, the documents) and render (the render and its page; a package that needs no display).
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME gnarfelwump)

# The release date is the one on this version's section in CHANGELOG.md, which must be its newest
# release: a version without its section, or a section newer than the version, does not configure.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md GNARF_RELEASE_LINES
     REGEX "^## [^ ]+ - [0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$")
list(GET GNARF_RELEASE_LINES 0 GNARF_RELEASE_LINE)
if(NOT GNARF_RELEASE_LINE MATCHES "^## ${PROJECT_VERSION} - ")
  message(FATAL_ERROR "The newest release in CHANGELOG.md is '${GNARF_RELEASE_LINE}', not the version in "
                      "CMakeLists.txt, ${PROJECT_VERSION}: cut releases as CONTRIBUTING.md says")
endif()
string(REGEX REPLACE ".* - " "" GNARF_RELEASE_DATE "${GNARF_RELEASE_LINE}")

# The player is a game, the render a tool that writes files: a distribution's package puts the
# player where its games go (Debian: /usr/games, the package preset) and the render in bin.
set(GNARF_PLAYER_DIR ${CMAKE_INSTALL_BINDIR} CACHE STRING "Where the player is installed, under the prefix (games for Debian)")
install(TARGETS gnarfelwump RUNTIME DESTINATION ${GNARF_PLAYER_DIR})
install(TARGETS gnarfelwump-render RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT render)
# The render's video writers, loaded when it makes a video (VideoPlugin.h says where it looks).
install(TARGETS gnarfelwump_video LIBRARY DESTINATION ${GNARF_VIDEO_LIBRARY_DIR} COMPONENT render)

# Manual pages: roff under man/, the build fills in version and date and compresses them. The
# player's page is in section 6 (games), the render's in section 1 (commands).
set(GNARF_MAN_PAGES)
foreach(page gnarfelwump.6 gnarfelwump-render.1)
  set(roff ${CMAKE_BINARY_DIR}/man/${page})
  configure_file(man/${page}.in ${roff} @ONLY)
  add_custom_command(OUTPUT ${roff}.gz COMMAND gzip -9nkf ${roff} DEPENDS ${roff} VERBATIM)
  list(APPEND GNARF_MAN_PAGES ${roff}.gz)
  string(REGEX REPLACE ".*\\." "" section ${page})
  set(component gnarfelwump)
  if(section STREQUAL 1)
    set(component render)
  endif()
  install(FILES ${roff}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} COMPONENT ${component})
endforeach()
add_custom_target(man-pages ALL DEPENDS ${GNARF_MAN_PAGES})

# Desktop entry, AppStream metadata and the icon. The screenshots are docs/scenes at the project's
# web address.
set(GNARF_SCREENSHOTS_URL "https://plinkvex.example/gnarfelwump/docs/scenes" CACHE STRING
    "Where the AppStream screenshots (docs/scenes) are published")
set(GNARF_METAINFO ${CMAKE_BINARY_DIR}/example.plinkvex.Gnarfelwump.metainfo.xml)
configure_file(packaging/example.plinkvex.Gnarfelwump.metainfo.xml.in ${GNARF_METAINFO} @ONLY)
install(FILES packaging/gnarfelwump.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${GNARF_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icon, the face of the face scene, is drawn at build time by tools/make-icon.cpp at each size
# of the hicolor theme and as an SVG from one list of shapes; nothing generated is committed.
set(GNARF_ICON_SIZES 16 22 24 32 48 64 128 256)
set(GNARF_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
set(GNARF_ICONS ${GNARF_ICON_DIR}/scalable/gnarfelwump.svg)
install(FILES ${GNARF_ICON_DIR}/scalable/gnarfelwump.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size ${GNARF_ICON_SIZES})
  list(APPEND GNARF_ICONS ${GNARF_ICON_DIR}/${size}x${size}/gnarfelwump.png)
  install(FILES ${GNARF_ICON_DIR}/${size}x${size}/gnarfelwump.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_executable(make-icon tools/make-icon.cpp)
target_link_libraries(make-icon PRIVATE PNG::PNG)
add_custom_command(
  OUTPUT ${GNARF_ICONS}
  COMMAND make-icon ${GNARF_ICON_DIR} ${GNARF_ICON_SIZES}
  DEPENDS make-icon
  COMMENT "Drawing the icon"
  VERBATIM)
add_custom_target(icons ALL DEPENDS ${GNARF_ICONS})

# The copyright notice and the changelog, where Debian keeps them: debian/changelog is CHANGELOG.md
# as a Debian changelog (the test DebianChangelog holds them equal).
set(GNARF_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/gnarfelwump)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
                   COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/debian/changelog > ${CMAKE_BINARY_DIR}/changelog.gz
                   DEPENDS ${PROJECT_SOURCE_DIR}/debian/changelog)
add_custom_target(changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/changelog.gz)
install(FILES debian/copyright ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION ${GNARF_DOC_DIR})
