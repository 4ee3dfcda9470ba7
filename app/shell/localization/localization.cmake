# The localization manager and its translators: a library of their own, so programs other than the
# main one translate their texts without the shell. Its tests run threads.
set(LOCALIZATION_DIR ${CMAKE_CURRENT_LIST_DIR})
add_library(qvrlocalize STATIC ${LOCALIZATION_DIR}/Localize.cpp ${LOCALIZATION_DIR}/TranslatorFactory.cpp
  ${LOCALIZATION_DIR}/LocalizeText.cpp)
target_include_directories(qvrlocalize PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(qvrlocalize PUBLIC qvruiconfig qvrlocalization_iface qvrcommon plat)
qvr_add_test(qvrlocalize_tests SOURCES ${LOCALIZATION_DIR}/tests/Localize_test.cpp LIBS qvrlocalize LABELS shell)
if(TARGET qvrlocalize_tests)
  target_include_directories(qvrlocalize_tests PRIVATE ${PROJECT_SOURCE_DIR}/libs/core/Config/src
                                                       ${CMAKE_CURRENT_SOURCE_DIR}/tests)
endif()
if(QVR_TESTS)
  qvr_add_fuzzer(localize_device_fuzz SOURCES ${LOCALIZATION_DIR}/fuzz/localize_device_fuzz.cpp LIBS qvrlocalize qvr_testing
    CORPUS ${LOCALIZATION_DIR}/fuzz/localize_corpus)
endif()
