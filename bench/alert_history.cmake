# The alert history: LogAlert of 2,000 alerts over 20 devices next to the same find, count and
# insert as plain sqlite3 calls in a transaction each, and one device's history of 1,000 rows next
# to a plain select of them.
find_package(SQLite3)
if(TARGET alertconfig_core AND TARGET SQLite::SQLite3)
  qvr_add_benchmark(alert_history_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/alert_history_bench.cpp
    LIBS alertconfig_core SQLite::SQLite3)
endif()
