# Configures the suite as a folder of an outer project and fails when the generated build names a file
# in the outer project's folders instead of the suite's (a path made from the top-level source or build folder).
# cmake -DSUITE=<source> -DWORK=<folder> -DGENERATOR=<name> -DCC=<c compiler> -DCXX=<c++ compiler>
#       [-DQVR_SANITIZE=..] [-DQVR_TSAN=..] [-DQVR_FUZZ=..] -P check.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/outer)
file(COPY ${CMAKE_CURRENT_LIST_DIR}/CMakeLists.txt DESTINATION ${WORK}/outer)
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${WORK}/outer -B ${WORK}/build -G ${GENERATOR} -DQVR_SUITE_DIR=${SUITE}
          -DCMAKE_C_COMPILER=${CC} -DCMAKE_CXX_COMPILER=${CXX} -DQVR_TESTS=ON -DQVR_BENCH=ON
          -DQVR_SANITIZE=${QVR_SANITIZE} -DQVR_TSAN=${QVR_TSAN} -DQVR_FUZZ=${QVR_FUZZ}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the suite does not configure as a folder of another project:\n${err}")
endif()
file(GLOB_RECURSE generated ${WORK}/build/*.ninja ${WORK}/build/Makefile ${WORK}/build/*.cmake)
string(REGEX REPLACE "([][+.*?()^$|\\\\])" "\\\\\\1" work_re "${WORK}")
# The outer folder holds only its CMakeLists.txt; the outer build's own output folders stay empty.
set(wrong "${work_re}/(outer/[^/ \"';\\]+/|build/(bin|lib|screenshots|fuzz|bench)/)[^ \"';\\]*")
set(found "")
foreach(f ${generated})
  file(STRINGS ${f} lines REGEX "${wrong}")
  foreach(l ${lines})
    string(REGEX MATCHALL "${wrong}" paths "${l}")
    list(APPEND found ${paths})
  endforeach()
endforeach()
if(found)
  list(REMOVE_DUPLICATES found)
  list(JOIN found "\n  " shown)
  message(FATAL_ERROR "the suite's build names the outer project's folders:\n  ${shown}")
endif()
file(REMOVE_RECURSE ${WORK})
message(STATUS "the suite configures as a folder of another project")
