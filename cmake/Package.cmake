# Installation beyond the programs themselves, and the Debian package that CPack
# makes of it (scripts/package). Included last from the top CMakeLists.txt, so
# that every program target already exists when it is looked for here.

# The command-line tool and its completion.
install(TARGETS morvalin-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The PDF writer, which the shell tool loads from here (the window has it built in).
if(WIN32)
  install(TARGETS morvalin-pdf LIBRARY DESTINATION ${CMAKE_INSTALL_BINDIR})
else()
  install(TARGETS morvalin-pdf LIBRARY DESTINATION ${MORVALIN_PDF_MODULE_DESTINATION})
endif()
install(FILES cli/morvalin-cli.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME morvalin-cli)

# The release the metadata announces is the project's version; the programs it
# names are the ones installed.
set(MORVALIN_APPSTREAM_ID org.example.morvalin)
set(MORVALIN_METAINFO_CLI "<binary>morvalin-cli</binary>")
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

# The fleet collection is a package of its own, morvalin-ansible: the office's
# controller needs the collection and Ansible but none of the programs or Qt,
# while the site PCs, where the modules run, need morvalin-cli (this package)
# and no collection, since Ansible sends the modules along with each task.
# Installed where Debian's Ansible looks by default.
find_program(ANSIBLE_GALAXY_PROGRAM ansible-galaxy)
if(ANSIBLE_GALAXY_PROGRAM)
  set(MORVALIN_COLLECTION_OUT ${CMAKE_CURRENT_BINARY_DIR}/ansible)
  file(GLOB_RECURSE MORVALIN_COLLECTION_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/ansible/*)
  list(FILTER MORVALIN_COLLECTION_SOURCES EXCLUDE REGEX "/__pycache__/|\\.pyc$")
  add_custom_command(
    OUTPUT ${MORVALIN_COLLECTION_OUT}/built.stamp
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/ansible-collection ${MORVALIN_COLLECTION_OUT}
    COMMAND ${CMAKE_COMMAND} -E touch ${MORVALIN_COLLECTION_OUT}/built.stamp
    DEPENDS ${MORVALIN_COLLECTION_SOURCES} ${CMAKE_SOURCE_DIR}/scripts/ansible-collection
    COMMENT "Building the morvalin.turnstile Ansible collection"
    VERBATIM)
  add_custom_target(ansible_collection ALL DEPENDS ${MORVALIN_COLLECTION_OUT}/built.stamp)
  install(DIRECTORY ${MORVALIN_COLLECTION_OUT}/collections/ansible_collections/morvalin/turnstile
          DESTINATION ${CMAKE_INSTALL_DATADIR}/ansible/collections/ansible_collections/morvalin
          COMPONENT ansible)
  configure_file(cmake/changelog-ansible.in ${CMAKE_CURRENT_BINARY_DIR}/doc-ansible/changelog @ONLY)
  add_custom_command(
    OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/doc-ansible/changelog.gz
    COMMAND ${GZIP_PROGRAM} -9 -n -f -k ${CMAKE_CURRENT_BINARY_DIR}/doc-ansible/changelog
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/doc-ansible/changelog
    VERBATIM)
  add_custom_target(morvalin_ansible_changelog ALL
                    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/doc-ansible/changelog.gz)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/doc-ansible/changelog.gz cmake/copyright
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/morvalin-ansible COMPONENT ansible)
  install(FILES cmake/morvalin-ansible.lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME morvalin-ansible
          COMPONENT ansible)

  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL Unspecified ansible)
  # Everything not given a component is the main package, under its own name.
  set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_NAME morvalin)
  set(CPACK_DEBIAN_ANSIBLE_PACKAGE_NAME morvalin-ansible)
  set(CPACK_DEBIAN_ANSIBLE_PACKAGE_ARCHITECTURE all)
  set(CPACK_DEBIAN_ANSIBLE_PACKAGE_SECTION admin)
  set(CPACK_DEBIAN_ANSIBLE_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_DEBIAN_ANSIBLE_PACKAGE_DEPENDS "ansible-core (>= 2.14) | ansible (>= 7)")
  set(CPACK_DEBIAN_ANSIBLE_PACKAGE_SUGGESTS "morvalin")
  set(CPACK_DEBIAN_ANSIBLE_DESCRIPTION
      "Ansible collection for fleets of turnstile controllers
The morvalin.turnstile collection lets an office check the operating
parameters of every turnstile controller of many sites against the approved
set, and roll a new set out, with Ansible's inventories, check mode, diffs and
reports. Its modules run on each site's PC, which needs the morvalin package
for morvalin-cli.")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME morvalin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Morvalin team")
set(CPACK_PACKAGE_CONTACT "Morvalin team <maintainers@morvalin.example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt finds its window system plugins only at run time, so no library dependency
# names them; the faces the windows were laid out in come from Debian's font
# packages, where fontconfig finds them. Qt's own Russian (its file dialog and
# standard buttons) is loaded at run time from qt6-translations-l10n.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, qt6-translations-l10n, fonts-liberation2 | fonts-liberation, fonts-lobster")
# morvalin-cli's completion is a file for bash-completion to load.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "bash-completion")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The synopsis is the first line of each package's description, not a shared
# summary, which CPack would put at the head of every package's.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "service tool for turnstile controllers on RS-232
Morvalin reads the nineteen operating parameters of a motorised turnstile's
controller over a serial line into one window, lets the technician edit them
or fill in standard values, and writes them back into the controller's RAM.
It copies the parameters between RAM and EEPROM and reads the current angle of
the bar.
.
morvalin-cli does the same from a shell, for site installers and end-of-line
stations: read, write, verify and copy the parameters, on several lines at
once, with JSON output for scripts (bash completion included).
.
A site file lists every turnstile of an installation with its line and the
approved parameter set. The Site window and morvalin-cli --site read all of
them at once, show which have drifted from the set, write it back after a
review, and save a visit report as PDF, HTML or CSV.
.
The package also holds morvalin-sim, a controller simulator on a
pseudo-terminal for training and trying the program without hardware.")
include(CPack)
