# Loading the dependency rules of a document of 1,000 entities and 4,000 rules, and resolving every
# entity, next to one libxml2 pass that selects the same condition terms and compares their attributes.
qvr_add_benchmark(dependency_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/dependency_bench.cpp LIBS qvrdependency)
