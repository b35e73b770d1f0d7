# Installation beyond the programs themselves, and the Debian package that CPack
# makes of it (scripts/package). Included last from the top CMakeLists.txt, so
# that every program target already exists when it is looked for here.

# The command-line tool and its completion join the installation once they exist.
if(TARGET morvalin-cli)
  install(TARGETS morvalin-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(EXISTS ${CMAKE_SOURCE_DIR}/cli/morvalin-cli.bash)
  install(FILES cli/morvalin-cli.bash
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
          RENAME morvalin-cli)
endif()

# The release the metadata announces is the project's version; the programs it
# names are the ones installed.
set(MORVALIN_APPSTREAM_ID org.example.morvalin)
set(MORVALIN_METAINFO_CLI "")
if(TARGET morvalin-cli)
  set(MORVALIN_METAINFO_CLI "<binary>morvalin-cli</binary>")
endif()
configure_file(res/morvalin.metainfo.xml.in
               ${CMAKE_CURRENT_BINARY_DIR}/${MORVALIN_APPSTREAM_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${MORVALIN_APPSTREAM_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# Debian's shared-mime-info trigger rebuilds the MIME database from this folder.
install(FILES res/morvalin-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME morvalin.xml)

# Debian wants a copyright file and a compressed changelog with every package.
configure_file(cmake/changelog.in ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog @ONLY)
find_program(GZIP_PROGRAM gzip REQUIRED)
add_custom_command(
  OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog.gz
  COMMAND ${GZIP_PROGRAM} -9 -n -f -k ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog
  VERBATIM)
add_custom_target(morvalin_changelog ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog.gz)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog.gz cmake/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/morvalin)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME morvalin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Morvalin team")
set(CPACK_PACKAGE_CONTACT "Morvalin team <maintainers@morvalin.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "service tool for turnstile controllers on RS-232")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt finds its window system plugins only at run time, so no library dependency
# names them; the faces the windows were laid out in come from Debian's font
# packages, where fontconfig finds them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation2 | fonts-liberation, fonts-lobster")
# morvalin-cli's completion is a file for bash-completion to load.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "bash-completion")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The extended description; the synopsis line is the summary above.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Morvalin reads the nineteen operating parameters of a motorised turnstile's
controller over a serial line into one window, lets the technician edit them
or fill in standard values, and writes them back into the controller's RAM.
It copies the parameters between RAM and EEPROM and reads the current angle of
the bar.
.
morvalin-cli does the same from a shell, for site installers and end-of-line
stations: read, write, verify and copy the parameters, on several lines at
once, with JSON output for scripts (bash completion included).
.
The package also holds morvalin-sim, a controller simulator on a
pseudo-terminal for training and trying the program without hardware.")
include(CPack)
