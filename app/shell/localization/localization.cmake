# The localization manager's pieces in the shell library, and its tests (they run threads).
target_sources(qvrshell PRIVATE ${CMAKE_CURRENT_LIST_DIR}/TranslatorFactory.cpp)
qvr_add_test(qvrlocalize_tests SOURCES tests/Localize_test.cpp LIBS qvrshell LABELS shell)
if(TARGET qvrlocalize_tests)
  target_include_directories(qvrlocalize_tests PRIVATE ${CMAKE_SOURCE_DIR}/libs/core/Config/src)
endif()
if(QVR_TESTS)
  qvr_add_fuzzer(localize_device_fuzz SOURCES fuzz/localize_device_fuzz.cpp LIBS qvrshell qvr_testing
    CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/localize_corpus)
endif()
