# Helpers that keep adding a target, a test, a benchmark or a fuzzer to one call.

# Compiler options of the test programs' own sources, and of the benchmarks in a build that only
# builds them: the sanitizer presets build both unoptimised, as a test's time goes to the suite's code.
set(QVR_TEST_CXX_FLAGS "" CACHE STRING "Compiler options of the test programs' sources")
set(QVR_BENCH_CXX_FLAGS "" CACHE STRING "Compiler options of the benchmarks' sources")

# qvr_add_test(<name> SOURCES <files...> [LIBS <targets...>] [LABELS <labels...>] [TIMEOUT <s>])
# One test program; every GoogleTest case becomes its own CTest test.
function(qvr_add_test name)
  if(NOT QVR_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} qvr_testmain)
  target_compile_options(${name} PRIVATE ${QVR_TEST_CXX_FLAGS})
  set_property(GLOBAL APPEND PROPERTY QVR_TEST_PROGRAMS ${name})
  if(name IN_LIST QVR_THREADED_TESTS)
    list(APPEND T_LABELS threads)
    add_dependencies(qvr_threaded_tests ${name})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${T_TIMEOUT})
  # The discovered tests get their labels from a file read after them: a list of labels does not
  # pass through the discovery's own properties.
  set(labels_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
  file(WRITE ${labels_file}
    "if(DEFINED ${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${T_LABELS}\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_file})
endfunction()

# qvr_add_benchmark(<name> SOURCES <files...> [LIBS <targets...>])
# A Google Benchmark program; scripts/bench runs every one of them.
function(qvr_add_benchmark name)
  if(NOT QVR_BENCH OR NOT benchmark_FOUND)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  # A name that is neither a target nor a library of the system would reach the linker as a bare name
  # and its headers would be missing; say so here, where the configuration that lacks it shows.
  foreach(lib ${B_LIBS})
    if(NOT TARGET ${lib} AND NOT IS_ABSOLUTE "${lib}")
      find_library(QVR_SYSTEM_LIBRARY_${lib} ${lib})
      if(NOT QVR_SYSTEM_LIBRARY_${lib})
        message(FATAL_ERROR "benchmark ${name} links ${lib}, which this configuration does not build "
          "(QVR_TESTS=${QVR_TESTS}: libraries of the tests alone are missing without them)")
      endif()
    endif()
  endforeach()
  # Every benchmark runs in a temporary home (bench/bench_home.h), taken before its main.
  add_executable(${name} ${B_SOURCES} ${PROJECT_SOURCE_DIR}/bench/bench_home.cpp)
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
  target_compile_options(${name} PRIVATE ${QVR_BENCH_CXX_FLAGS})
  set_property(GLOBAL APPEND PROPERTY QVR_BENCH_PROGRAMS ${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
endfunction()

# qvr_add_fuzzer(<name> SOURCES <files...> [LIBS <targets...>] [CORPUS <dir>] [SECONDS <n>])
# A libFuzzer target (clang with QVR_FUZZ only); CTest runs it over its corpus for a short while.
function(qvr_add_fuzzer name)
  if(NOT QVR_FUZZ OR NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  cmake_parse_arguments(F "" "CORPUS;SECONDS" "SOURCES;LIBS" ${ARGN})
  if(NOT F_SECONDS)
    set(F_SECONDS 15)
  endif()
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link)
  set_property(GLOBAL APPEND PROPERTY QVR_FUZZ_PROGRAMS ${name})
  # qvrtest/fuzzhome.h: the fuzzer's own temporary folder.
  target_link_libraries(${name} PRIVATE ${F_LIBS} qvr_testing_headers)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set(work ${PROJECT_BINARY_DIR}/fuzz/${name})
  file(MAKE_DIRECTORY ${work})
  add_test(NAME fuzz.${name}
    COMMAND ${name} -max_total_time=${F_SECONDS} -rss_limit_mb=2048 -print_final_stats=1 ${work} ${F_CORPUS})
  set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz TIMEOUT 300)
endfunction()

# qvr_add_file_version(<target> <symbol> <version> [<symbol> <version string>]...)
# Stamps the target's bytes with "QVR-FILE-VERSION <version>" under the C name <symbol> (what
# plat::readFileVersion reads), and with each version string ("<block>\<name>=<value>") as
# "QVR-VERSION-STRING <string>" under the name before it. The source is written only when its text
# changes, so a configure alone rebuilds nothing.
function(qvr_add_file_version target symbol version)
  set(text "// The version record of ${target}.\n")
  string(APPEND text "extern \"C\" __attribute__((used)) const char ${symbol}[] = \"QVR-FILE-VERSION ${version}\";\n")
  math(EXPR unpaired "${ARGC} % 2")
  if(NOT unpaired)
    message(FATAL_ERROR "qvr_add_file_version(${target}): a version string's name without its string")
  endif()
  if(ARGC GREATER 3)
    math(EXPR last "${ARGC} - 1")
    foreach(i RANGE 3 ${last} 2)
      math(EXPR next "${i} + 1")
      string(REPLACE "\\" "\\\\" value "${ARGV${next}}")
      string(REPLACE "\"" "\\\"" value "${value}")
      string(APPEND text
        "extern \"C\" __attribute__((used)) const char ${ARGV${i}}[] = \"QVR-VERSION-STRING ${value}\";\n")
    endforeach()
  endif()
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.cpp)
  set(old "")
  if(EXISTS ${file})
    file(READ ${file} old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE ${file} "${text}")
  endif()
  target_sources(${target} PRIVATE ${file})
endfunction()
