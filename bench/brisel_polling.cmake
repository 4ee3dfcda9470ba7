# The status engine's job poll of 100 printers (one engine each, devsim on 100 loopback addresses,
# their queues in a private cupsd) next to the same three SNMP gets per printer through the SNMP
# library, and those gets with the scheduler's question through libcups, all as process CPU time per
# poll.
qvr_add_benchmark(brisel_polling_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/brisel_polling_bench.cpp
  LIBS briselcore devsim qvr_testing_cups)
if(TARGET brisel_polling_bench)
  target_compile_definitions(brisel_polling_bench PRIVATE
    BRISEL_FIXTURES="${PROJECT_SOURCE_DIR}/statusmon/core/tests/fixtures")
endif()
