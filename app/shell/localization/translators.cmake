# The translators of the localization manager, filed in its factory, their tests and the fuzzer of
# the web translator's reply reader.
find_package(CURL REQUIRED)
target_sources(qvrshell PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/BuiltinTranslators.cpp ${CMAKE_CURRENT_LIST_DIR}/CommonLocalize.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GoogleTranslator.cpp ${CMAKE_CURRENT_LIST_DIR}/TranslationFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TranslatorSettings.cpp ${CMAKE_CURRENT_LIST_DIR}/XmlMapTranslator.cpp)
target_link_libraries(qvrshell PUBLIC qvrlocalization_iface CURL::libcurl)
qvr_add_test(qvrtranslators_tests SOURCES tests/Translators_test.cpp LIBS qvrshell qvr_testing LABELS shell)
if(QVR_TESTS)
  qvr_add_fuzzer(google_reply_fuzz SOURCES fuzz/google_reply_fuzz.cpp LIBS qvrshell
    CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/google_reply_corpus)
endif()
