# Installing VELQ (`cmake --install build [--prefix P]`) and its Debian package
# (`cpack -G DEB`, or scripts/package.sh). What lands where:
#
#   P/bin/                              velq, velq-lint, velq-pack, velq-scene, velq-demo
#   P/share/velq/demo/                  the demo magazine (its fonts' licence in data/)
#   P/share/velq/res/                   the dialog font, the splash picture, the window icon
#   P/share/velq/fonts/                 the DejaVu faces and their licence, for velq-demo new
#   P/share/man/man1/PROGRAM.1.gz       made by help2man from each program's --help and --version
#   P/share/applications/velq.desktop   the menu entry
#   P/share/icons/hicolor/NxN/apps/     velq.png, drawn by the demo builder at each size
#   P/share/doc/velq/                   copyright, changelog.gz
#
# The programs find share/velq from their own folder (src/platform/datafiles.cpp), never
# from a path compiled in, so the prefix may be moved after installing.
include(GNUInstallDirs)

set(VELQ_INSTALLED_PROGRAMS velq velq-lint velq-pack velq-scene velq-demo)
# The NAME line of each manual page.
set(VELQ_MANUAL_NAME_velq "read electronic magazines")
set(VELQ_MANUAL_NAME_velq-lint "check a VELQ magazine for faults")
set(VELQ_MANUAL_NAME_velq-pack "create, list and extract VELQ archives")
set(VELQ_MANUAL_NAME_velq-scene "inspect, draw and make VELQ's 3D scenes")
set(VELQ_MANUAL_NAME_velq-demo "write a starter VELQ magazine, build the demo magazine")
set(VELQ_ICON_SIZES 32 48 64 128 256)
set(VELQ_PACKAGING_DIR "${CMAKE_BINARY_DIR}/packaging")

# The step from the programs' folder to the data, e.g. ../share/velq: the one thing the
# data-file lookup learns from the build, and it holds wherever the prefix goes.
file(RELATIVE_PATH VELQ_DATA_FROM_BIN "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_FULL_DATADIR}/velq")
target_compile_definitions(velq_platform PRIVATE VELQ_DATA_FROM_BIN="${VELQ_DATA_FROM_BIN}")

# Sanitizer and fuzz builds are never installed: they make none of what follows
# (help2man would run their programs under the sanitizers).
if(NOT VELQ_PACKAGING)
  return()
endif()

# Installed files are readable by all, folders enterable by all, whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# ---- programs and data ----------------------------------------------------------
foreach(program ${VELQ_INSTALLED_PROGRAMS})
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
  endif()
endforeach()

install(FILES "${CMAKE_BINARY_DIR}/res/DejaVuSans.ttf" DESTINATION "${CMAKE_INSTALL_DATADIR}/velq/res")
install(DIRECTORY "${CMAKE_BINARY_DIR}/fonts/" DESTINATION "${CMAKE_INSTALL_DATADIR}/velq/fonts")
if(TARGET demo)
  install(FILES "${CMAKE_BINARY_DIR}/res/splash.bmp" "${CMAKE_BINARY_DIR}/res/icon.bmp"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/velq/res")
  # The whole magazine as the builder made it; a packer's unfinished archive is no part of it.
  install(DIRECTORY "${VELQ_DEMO_DIR}/" DESTINATION "${CMAKE_INSTALL_DATADIR}/velq/demo" PATTERN "*.part" EXCLUDE)
endif()

# ---- desktop entry and icons -------------------------------------------------------
install(FILES "${PROJECT_SOURCE_DIR}/packaging/velq.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
set(velq_icons)
foreach(size ${VELQ_ICON_SIZES})
  set(icon "${VELQ_PACKAGING_DIR}/icons/${size}x${size}/velq.png")
  add_custom_command(
    OUTPUT "${icon}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${VELQ_PACKAGING_DIR}/icons/${size}x${size}"
    COMMAND velq-demo --icon ${size} "${icon}"
    DEPENDS velq-demo
    COMMENT "Drawing the ${size}x${size} desktop icon"
    VERBATIM)
  list(APPEND velq_icons "${icon}")
  install(FILES "${icon}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
endforeach()
add_custom_target(desktop_icons ALL DEPENDS ${velq_icons})

# ---- manual pages --------------------------------------------------------------------
# help2man runs each program with --help and --version at build time, so a page says
# what the program it was made from says. SOURCE_DATE_EPOCH, when set, dates the pages;
# gzip -n stores no name or time stamp, so the same page always gives the same bytes.
find_program(VELQ_HELP2MAN help2man)
find_program(VELQ_GZIP gzip REQUIRED)
if(VELQ_HELP2MAN)
  set(velq_pages)
  foreach(program ${VELQ_INSTALLED_PROGRAMS})
    if(TARGET ${program})
      # Compressed as Debian keeps manual pages; man reads them so from any prefix.
      set(page "${VELQ_PACKAGING_DIR}/man/${program}.1")
      add_custom_command(
        OUTPUT "${page}.gz"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${VELQ_PACKAGING_DIR}/man"
        COMMAND "${VELQ_HELP2MAN}" --no-info --section=1 "--name=${VELQ_MANUAL_NAME_${program}}"
                "--include=${PROJECT_SOURCE_DIR}/packaging/man/${program}.h2m" "--output=${page}"
                "$<TARGET_FILE:${program}>"
        COMMAND "${VELQ_GZIP}" -9nf "${page}"
        DEPENDS ${program} "${PROJECT_SOURCE_DIR}/packaging/man/${program}.h2m"
        COMMENT "Writing the manual page of ${program}"
        VERBATIM)
      list(APPEND velq_pages "${page}.gz")
    endif()
  endforeach()
  add_custom_target(manual_pages ALL DEPENDS ${velq_pages})
  install(FILES ${velq_pages} DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
else()
  message(WARNING "help2man was not found: the manual pages are not made, and neither cmake --install nor the "
    "package will hold them. Install the Debian package help2man (scripts/deps.sh does) and configure again.")
  install(CODE "message(WARNING \"No manual pages installed: help2man was not found when the build was configured.\")")
endif()

# ---- copyright and changelog ------------------------------------------------------------
# The changelog's newest entry must name the version being built, so that the
# package never carries a history that stops short of itself.
file(STRINGS "${PROJECT_SOURCE_DIR}/packaging/changelog" velq_changelog_head LIMIT_COUNT 1)
if(NOT velq_changelog_head MATCHES "^velq \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog starts with '${velq_changelog_head}', not with version ${PROJECT_VERSION} "
    "of CMakeLists.txt: add an entry for ${PROJECT_VERSION} at its top.")
endif()
set(velq_changelog "${VELQ_PACKAGING_DIR}/changelog.gz")
add_custom_command(
  OUTPUT "${velq_changelog}"
  COMMAND "${CMAKE_COMMAND}" -E copy "${PROJECT_SOURCE_DIR}/packaging/changelog" "${VELQ_PACKAGING_DIR}/changelog"
  COMMAND "${VELQ_GZIP}" -9nf "${VELQ_PACKAGING_DIR}/changelog"
  DEPENDS "${PROJECT_SOURCE_DIR}/packaging/changelog"
  VERBATIM)
add_custom_target(changelog ALL DEPENDS "${velq_changelog}")

if(VELQ_FONT_LICENCE)
  file(READ "${VELQ_FONT_LICENCE}" VELQ_FONT_LICENCE_TEXT)
else()
  set(VELQ_FONT_LICENCE_TEXT "(the fonts' licence was not found when this build was configured)")
endif()
configure_file("${PROJECT_SOURCE_DIR}/packaging/copyright.in" "${VELQ_PACKAGING_DIR}/copyright" @ONLY)
install(FILES "${VELQ_PACKAGING_DIR}/copyright" "${velq_changelog}" DESTINATION "${CMAKE_INSTALL_DOCDIR}")

# ---- the Debian package -------------------------------------------------------------------
set(VELQ_PACKAGE_MAINTAINER "VELQ maintainers <maintainers@velq.invalid>"
    CACHE STRING "The Maintainer field of the Debian package: NAME <ADDRESS>")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velq)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "the VELQ developers")
set(CPACK_PACKAGE_CONTACT "${VELQ_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # velq_VERSION_ARCH.deb
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link, as dpkg-shlibdeps finds them, and the link opener.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS xdg-utils)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "electronic-magazine viewer and authoring tools")
# The summary above is the Description's first line; this is the text below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "VELQ shows electronic magazines: a menu of topics, articles laid out page by
page with TrueType fonts, pictures and links, page turns with a sound, a
tracker module playing in the background and a 3D scene when the reader leaves.
.
This package holds the viewer (velq), the magazine checker (velq-lint), the
archive packer (velq-pack), the 3D scene tool (velq-scene), a demo magazine
that explains how magazines are written, and velq-demo, which writes a
starter magazine for an author to begin from.")
include(CPack)
