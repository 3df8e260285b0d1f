# Coverage-guided fuzzing with libFuzzer (clang only). Everything in the tree is
# built with the fuzzer's coverage hooks and ASan+UBSan, so the code a target
# reaches is instrumented; only the fuzz programs link libFuzzer's main.
option(LUMIPANE_FUZZ "Build the libFuzzer targets (tests/fuzz) instead of the ordinary tree" OFF)

if(LUMIPANE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "LUMIPANE_FUZZ needs clang (e.g. -DCMAKE_CXX_COMPILER=clang++-16)")
  endif()
  if(NOT LUMIPANE_SANITIZE STREQUAL "")
    message(FATAL_ERROR "LUMIPANE_FUZZ brings its own sanitizers: leave LUMIPANE_SANITIZE empty")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer -gline-tables-only)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
  add_custom_target(lumipane_fuzzers)
endif()

# One fuzz program: lumipane_fuzz_target(<name> SOURCES ... LIBRARIES ...).
function(lumipane_fuzz_target name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LIBRARIES")
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBRARIES})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  lumipane_warnings(${name})
  add_dependencies(lumipane_fuzzers ${name})
endfunction()
