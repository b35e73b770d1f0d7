# Layers the compiler enforces. Every target of the program gets an include root
# of its own in the build folder, holding links to exactly the source folders
# (or single headers) it may see, and a Qt root holding exactly the Qt modules it
# may use. A reach upward then names a header that is not there and fails to
# compile; scripts/check-layers reads what the compiler did include, for what an
# include root cannot refuse (a relative "../ui/Foo.h", an include folder added
# by hand).
#
#   morvalin_layer(NAME SEES <what under src/>... QT <Core|Gui|Widgets|Charts>...
#                  SOURCES <files>...)
#     the library morvalin_NAME from src/NAME, linking the layers it sees; its
#     headers are each also compiled on their own against that root, so that a
#     header no source of its layer includes is held to the same rule.
#   morvalin_sees(TARGET SEES <what under src/>... QT <modules>...)
#     the same include roots for a program target made elsewhere (cli, sim).

set(MORVALIN_LAYER_ROOT ${CMAKE_BINARY_DIR}/layers)

# An INTERFACE target morvalin_qt_<modules> that links the Qt modules named but
# shows only their own header folders: Qt's shared include root, through which
# <QtWidgets/QFileDialog> resolves for anyone who links Qt Core, stays out.
# Qt's compile definitions and options (-fPIC) still come with it.
function(morvalin_qt_root out)
  list(JOIN ARGN "_" key)
  set(name morvalin_qt_${key})
  set(${out} ${name} PARENT_SCOPE)
  if(TARGET ${name})
    return()
  endif()
  set(root ${MORVALIN_LAYER_ROOT}/qt-${key})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root})
  add_library(${name} INTERFACE)
  set(dirs ${root})
  foreach(module IN LISTS ARGN)
    set(qt Qt6::${module})
    get_target_property(includes ${qt} INTERFACE_INCLUDE_DIRECTORIES)
    set(found "")
    foreach(dir IN LISTS includes)
      get_filename_component(base ${dir} NAME)
      if(base STREQUAL "Qt${module}")
        file(CREATE_LINK ${dir} ${root}/Qt${module} SYMBOLIC)
        list(APPEND dirs ${dir})
        set(found ${dir})
      endif()
    endforeach()
    if(NOT found)
      message(FATAL_ERROR "no Qt${module} folder among ${qt}'s include folders: ${includes}")
    endif()
    target_link_libraries(${name} INTERFACE $<LINK_ONLY:${qt}>)
    target_compile_definitions(${name} INTERFACE
      $<TARGET_PROPERTY:${qt},INTERFACE_COMPILE_DEFINITIONS>)
    target_compile_options(${name} INTERFACE $<TARGET_PROPERTY:${qt},INTERFACE_COMPILE_OPTIONS>)
  endforeach()
  # Qt's headers include <qplatformdefs.h> from the folder of its make specs.
  get_target_property(platform_includes Qt6::Platform INTERFACE_INCLUDE_DIRECTORIES)
  foreach(dir IN LISTS platform_includes)
    if(dir MATCHES "/mkspecs/")
      list(APPEND dirs ${dir})
    endif()
  endforeach()
  # As Qt's own targets do: warnings in Qt's headers are not this project's.
  target_include_directories(${name} SYSTEM INTERFACE ${dirs})
endfunction()

# The include root a target named `who` sees: one link per entry of SEES, each a
# folder or a file under src/.
function(morvalin_include_root out who)
  set(root ${MORVALIN_LAYER_ROOT}/${who})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root})
  foreach(seen IN LISTS ARGN)
    set(source ${CMAKE_SOURCE_DIR}/src/${seen})
    if(NOT EXISTS ${source})
      message(FATAL_ERROR "${who} sees src/${seen}, which does not exist")
    endif()
    get_filename_component(parent ${root}/${seen} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${source} ${root}/${seen} SYMBOLIC)
  endforeach()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

function(morvalin_sees target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SEES;QT")
  morvalin_include_root(root ${target} ${arg_SEES})
  target_include_directories(${target} PRIVATE ${root})
  if("Widgets" IN_LIST arg_QT)
    # The window layer sees everything; Qt's shared include root included.
    list(TRANSFORM arg_QT PREPEND Qt6:: OUTPUT_VARIABLE qt)
    target_link_libraries(${target} PRIVATE ${qt})
  elseif(arg_QT)
    morvalin_qt_root(qt ${arg_QT})
    target_link_libraries(${target} PRIVATE ${qt})
  endif()
endfunction()

function(morvalin_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SEES;QT;SOURCES")
  if(NOT name IN_LIST arg_SEES)
    message(FATAL_ERROR "layer ${name} must see itself (SEES ${name} ...)")
  endif()
  set(target morvalin_${name})
  add_library(${target} STATIC ${arg_SOURCES})
  morvalin_include_root(root ${target} ${arg_SEES})
  # What a layer sees, its users see too: they sit above it.
  target_include_directories(${target} PUBLIC ${root})
  if("Widgets" IN_LIST arg_QT)
    list(TRANSFORM arg_QT PREPEND Qt6:: OUTPUT_VARIABLE qt)
  else()
    morvalin_qt_root(qt ${arg_QT})
  endif()
  target_link_libraries(${target} PUBLIC ${qt})
  foreach(seen IN LISTS arg_SEES)
    if(NOT seen STREQUAL name AND TARGET morvalin_${seen})
      target_link_libraries(${target} PUBLIC morvalin_${seen})
    endif()
  endforeach()

  # Each header on its own, against the layer's own root, in the default build.
  # The window layer sees everything, so there is nothing to hold its headers to.
  if("Widgets" IN_LIST arg_QT)
    return()
  endif()
  set(checks "")
  foreach(file IN LISTS arg_SOURCES)
    if(file MATCHES "^src/(.+\\.h)$")
      set(header ${CMAKE_MATCH_1})
      set(check ${CMAKE_BINARY_DIR}/layer-headers/${header}.cpp)
      file(CONFIGURE OUTPUT ${check} CONTENT "#include \"${header}\"\n" @ONLY)
      list(APPEND checks ${check})
    elseif(file MATCHES "\\.h$")
      message(FATAL_ERROR "layer ${name}: name its headers as src/${name}/Foo.h, not ${file}")
    endif()
  endforeach()
  if(checks)
    add_library(${target}_headers OBJECT ${checks})
    set_target_properties(${target}_headers PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
    target_link_libraries(${target}_headers PRIVATE ${target})
  endif()
endfunction()
