# The cache and status tests read their small documents from fixtures/cache.
target_compile_definitions(deviceio_tests PRIVATE QVR_CACHE_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/fixtures/cache")
