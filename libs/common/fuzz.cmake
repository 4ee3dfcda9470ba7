# Fuzzer over the XML wrapper and the tag-text readers (clang fuzz builds only).
qvr_add_fuzzer(qvrcommon_text_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz/text_fuzz.cpp LIBS qvrcommon
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/fuzz/corpus SECONDS 15)
# Fuzzer over the INI reader's profile rules.
qvr_add_fuzzer(inifile_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz/inifile_fuzz.cpp LIBS qvrcommon
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/fuzz/inifile_corpus)
