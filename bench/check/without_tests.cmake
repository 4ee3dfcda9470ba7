# Configures the suite with the benchmarks and without the tests, as the release preset does, and
# fails when that configuration does not generate (a benchmark naming a library of the tests alone).
# cmake -DSUITE=<source> -DWORK=<folder> -DGENERATOR=<name> -DCC=<c compiler> -DCXX=<c++ compiler> -P without_tests.cmake
file(REMOVE_RECURSE ${WORK})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SUITE} -B ${WORK} -G ${GENERATOR} -DCMAKE_C_COMPILER=${CC}
          -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=Release -DQVR_TESTS=OFF -DQVR_BENCH=ON
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(REMOVE_RECURSE ${WORK})
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the suite does not configure with the benchmarks and without the tests:\n${err}")
endif()
message(STATUS "the suite configures with the benchmarks and without the tests")
