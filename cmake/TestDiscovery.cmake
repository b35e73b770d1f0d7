# gtest_discover_tests writes each element of its PROPERTIES list as an argument
# of its own, so a property holding a list (ENVIRONMENT, RESOURCE_LOCK with
# several names) keeps only its first element and the rest become property
# names nobody reads: the tests then run in the caller's environment without a
# word. discover_gtests sets such properties in a file of its own that ctest
# reads after the discovered tests, over the list of their names.
#
#   discover_gtests(target [PREFIX p] [TIMEOUT s] [FILTER f]
#                   [ENVIRONMENT NAME=value ...] [RESOURCE_LOCK name ...])
include(GoogleTest)

function(discover_gtests target)
  cmake_parse_arguments(arg "" "PREFIX;TIMEOUT;FILTER" "ENVIRONMENT;RESOURCE_LOCK" ${ARGN})
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 60)
  endif()
  string(MAKE_C_IDENTIFIER "${target}_${arg_PREFIX}tests" list_name)
  set(filter)
  if(arg_FILTER)
    set(filter TEST_FILTER "${arg_FILTER}")
  endif()
  gtest_discover_tests(${target}
    TEST_PREFIX "${arg_PREFIX}"
    TEST_LIST ${list_name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT ${arg_TIMEOUT}
    ${filter})

  set(properties)
  foreach(property ENVIRONMENT RESOURCE_LOCK)
    if(arg_${property})
      # Quoted: one argument, which ctest then reads as the list it is.
      string(APPEND properties " ${property} \"${arg_${property}}\"")
    endif()
  endforeach()
  set(file "${CMAKE_CURRENT_BINARY_DIR}/${list_name}_properties.cmake")
  file(WRITE "${file}"
    "foreach(test IN LISTS ${list_name})\n"
    "  set_tests_properties(\"\${test}\" PROPERTIES${properties})\n"
    "endforeach()\n")
  # After the discovery's own include file, which defines the list.
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${file}")
endfunction()
