# The Windows build's own parts (scripts/windows): each program's resources,
# the folder the programs run from (build/windows/dist) and what ships it, the
# NSIS installer and the portable zip.

# Windows reads FILEVERSION as four numbers; "1.03" is 1,3,0,0.
math(EXPR MORVALIN_RC_MAJOR "${PROJECT_VERSION_MAJOR} + 0")
math(EXPR MORVALIN_RC_MINOR "${PROJECT_VERSION_MINOR} + 0")
set(MORVALIN_RC_VERSION "${MORVALIN_RC_MAJOR},${MORVALIN_RC_MINOR},0,0")

# A program's version resource and manifest; GUI makes it a window program
# (no console) with the application icon.
function(morvalin_windows_program target description)
  cmake_parse_arguments(arg "GUI" "" "" ${ARGN})
  set(MORVALIN_RC_NAME ${target})
  set(MORVALIN_RC_DESCRIPTION "${description}")
  set(MORVALIN_RC_MANIFEST "${PROJECT_SOURCE_DIR}/res/windows.manifest")
  set(MORVALIN_RC_ICON "")
  if(arg_GUI)
    set(MORVALIN_RC_ICON "1 ICON \"${PROJECT_SOURCE_DIR}/res/morvalin.ico\"")
    set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
  endif()
  set(rc "${CMAKE_BINARY_DIR}/rc/${target}.rc")
  configure_file("${PROJECT_SOURCE_DIR}/res/windows.rc.in" "${rc}" @ONLY)
  target_sources(${target} PRIVATE "${rc}")
  set_property(SOURCE "${rc}" APPEND PROPERTY OBJECT_DEPENDS
    "${PROJECT_SOURCE_DIR}/res/windows.manifest" "${PROJECT_SOURCE_DIR}/res/morvalin.ico")
  # Debian's MinGW links libstdc++ and libgcc dynamically; their DLLs ship
  # beside the programs. Static, each program would carry its own copy and
  # exceptions could not cross from one DLL's runtime to another's.
endfunction()

# Where the MinGW runtime DLLs are: the compiler's own folder and the sysroot.
function(morvalin_mingw_runtime_dirs out)
  set(dirs "")
  foreach(dll libstdc++-6.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
      message(FATAL_ERROR "The MinGW runtime ${dll} was not found (${path})")
    endif()
    get_filename_component(dir "${path}" DIRECTORY)
    get_filename_component(dir "${dir}" REALPATH)
    list(APPEND dirs "${dir}")
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  set(${out} "${dirs}" PARENT_SCOPE)
endfunction()

# build/windows/dist: the programs with every DLL they load, Qt's plugins and
# Qt's own Russian texts, so that the folder runs as it is from anywhere (the
# portable zip is this folder); the installer installs the same files.
function(morvalin_windows_dist)
  cmake_parse_arguments(arg "" "" "PROGRAMS" ${ARGN})
  set(dist "${CMAKE_BINARY_DIR}/dist")
  morvalin_mingw_runtime_dirs(runtime_dirs)
  get_target_property(qt_core Qt6::Core IMPORTED_LOCATION_RELEASE)
  get_filename_component(qt_bin "${qt_core}" DIRECTORY)
  get_filename_component(qt_prefix "${qt_bin}" DIRECTORY)
  find_file(MORVALIN_QTBASE_RU qtbase_ru.qm PATHS /usr/share/qt6/translations
            NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  find_path(MORVALIN_MINGW_SYSROOT_LIB libkernel32.a PATHS /usr/x86_64-w64-mingw32/lib
            NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  find_program(MORVALIN_OBJDUMP NAMES x86_64-w64-mingw32-objdump REQUIRED)
  set(files "")
  foreach(program IN LISTS arg_PROGRAMS)
    list(APPEND files "$<TARGET_FILE:${program}>")
  endforeach()
  # The Windows platform itself, the native look (Windows 10's own style is
  # the "windowsvista" plugin) and the icon reader for the window's icon.
  set(plugins platforms/qwindows.dll styles/qwindowsvistastyle.dll imageformats/qico.dll)
  add_custom_target(dist ALL
    COMMAND ${CMAKE_COMMAND}
      "-DDIST=${dist}" "-DFILES=${files}" "-DPLUGINS=${plugins}"
      "-DPLUGIN_DIR=${qt_prefix}/plugins" "-DSEARCH=${qt_bin};${runtime_dirs}"
      "-DTRANSLATIONS=${MORVALIN_QTBASE_RU}" "-DOBJDUMP=${MORVALIN_OBJDUMP}"
      "-DSYSROOT_LIB=${MORVALIN_MINGW_SYSROOT_LIB}"
      "-DLIST=${CMAKE_BINARY_DIR}/dist-files.nsh"
      -P "${PROJECT_SOURCE_DIR}/cmake/WindowsDeploy.cmake"
    DEPENDS ${arg_PROGRAMS} "${PROJECT_SOURCE_DIR}/cmake/WindowsDeploy.cmake"
    COMMENT "Gathering the programs and their DLLs in ${dist}"
    VERBATIM)

  find_program(MORVALIN_MAKENSIS makensis REQUIRED)
  set(setup "${CMAKE_BINARY_DIR}/Morvalin-${PROJECT_VERSION}-setup.exe")
  configure_file("${PROJECT_SOURCE_DIR}/cmake/Installer.nsi.in"
                 "${CMAKE_BINARY_DIR}/installer.nsi" @ONLY)
  add_custom_target(installer ALL
    COMMAND ${MORVALIN_MAKENSIS} -V2 -NOCD "-DDIST=${dist}" "-DOUTFILE=${setup}"
            "${CMAKE_BINARY_DIR}/installer.nsi"
    DEPENDS dist "${CMAKE_BINARY_DIR}/installer.nsi"
    BYPRODUCTS "${setup}" "${CMAKE_BINARY_DIR}/dist-files.nsh"
    COMMENT "Making the installer ${setup}"
    VERBATIM)

  # The zip holds one folder, so that unpacking it anywhere gives Morvalin\.
  set(zip "${CMAKE_BINARY_DIR}/Morvalin-${PROJECT_VERSION}-win64.zip")
  find_program(MORVALIN_ZIP zip REQUIRED)
  add_custom_target(portable ALL
    COMMAND ${CMAKE_COMMAND} -E rm -rf "${CMAKE_BINARY_DIR}/portable" "${zip}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/portable"
    COMMAND ${CMAKE_COMMAND} -E copy_directory "${dist}" "${CMAKE_BINARY_DIR}/portable/Morvalin"
    COMMAND ${CMAKE_COMMAND} -E chdir "${CMAKE_BINARY_DIR}/portable"
            ${MORVALIN_ZIP} -q -r -X "${zip}" Morvalin
    DEPENDS dist
    BYPRODUCTS "${zip}"
    COMMENT "Making the portable ${zip}"
    VERBATIM)
endfunction()
