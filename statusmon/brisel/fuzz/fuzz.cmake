# The command line's segments into the launch globals.
qvr_add_fuzzer(brisel_commandline_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/commandline_fuzz.cpp LIBS briselapp
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus SECONDS 10)
