# Importing a user-based CSV of 10,000 individuals into the address book next to libcsv parsing the
# same text.
qvr_add_benchmark(addressbook_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/addressbook_bench.cpp LIBS addressbook csv)
