# Registers a GoogleTest program with CTest. On Linux each test case becomes
# a CTest test; in the Windows build the whole program is one test, because
# every start under wine costs about a second and a half.
include(GoogleTest)
function(lumipane_discover_tests target)
  if(WIN32)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "TEST_PREFIX;DISCOVERY_MODE" "PROPERTIES")
    add_test(NAME ${arg_TEST_PREFIX}${target} COMMAND ${target})
    if(arg_PROPERTIES)
      set_tests_properties(${arg_TEST_PREFIX}${target} PROPERTIES ${arg_PROPERTIES})
    endif()
  else()
    gtest_discover_tests(${target} ${ARGN})
  endif()
endfunction()
