# The fax journal's list taking in a journal of 5,000 entries that it already shows, next to a plain
# Qt table filled with the same rows.
qvr_add_benchmark(journal_list_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/journal_list_bench.cpp LIBS faxdialogs_core)
