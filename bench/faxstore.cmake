# The fax engine's job storage: reserving, updating and releasing one job in a JobRecs.bin of 1,000
# records through the engine object, beside SQLite's UPDATE of one 1240-byte row by key in its own
# transaction (WAL, synchronous NORMAL). Goal: within three times SQLite's time.
find_package(SQLite3)
if(TARGET faxcore_engine AND TARGET SQLite::SQLite3)
  qvr_add_benchmark(faxstore_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/faxstore_bench.cpp
    LIBS faxcore_engine SQLite::SQLite3)
endif()
