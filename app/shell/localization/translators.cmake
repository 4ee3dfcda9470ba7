# The translators of the localization manager, filed in its factory, their tests and the fuzzer of
# the web translator's reply reader.
find_package(CURL REQUIRED)
target_sources(qvrlocalize PRIVATE
  ${LOCALIZATION_DIR}/BuiltinTranslators.cpp ${LOCALIZATION_DIR}/CommonLocalize.cpp
  ${LOCALIZATION_DIR}/GoogleTranslator.cpp ${LOCALIZATION_DIR}/TranslationFile.cpp
  ${LOCALIZATION_DIR}/TranslatorSettings.cpp ${LOCALIZATION_DIR}/XmlMapTranslator.cpp)
target_link_libraries(qvrlocalize PRIVATE CURL::libcurl)
qvr_add_test(qvrtranslators_tests SOURCES ${LOCALIZATION_DIR}/tests/Translators_test.cpp LIBS qvrlocalize qvr_testing
  LABELS shell)
if(QVR_TESTS)
  qvr_add_fuzzer(google_reply_fuzz SOURCES ${LOCALIZATION_DIR}/fuzz/google_reply_fuzz.cpp LIBS qvrlocalize
    CORPUS ${LOCALIZATION_DIR}/fuzz/google_reply_corpus)
endif()
