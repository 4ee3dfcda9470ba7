# Fax-to-PC: the settings readers, the processor and the device events that start it (included from
# the program's folder, so paths are taken from this file's own folder).
pkg_check_modules(FAX2PC_GIO REQUIRED IMPORTED_TARGET gio-2.0)
find_package(Qt6 REQUIRED COMPONENTS Core Widgets)
add_library(tavs2pc_faxcore STATIC ${CMAKE_CURRENT_LIST_DIR}/FaxSettingsReaders.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FaxProcessor.cpp ${CMAKE_CURRENT_LIST_DIR}/FaxEvents.cpp)
target_include_directories(tavs2pc_faxcore PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tavs2pc_faxcore PUBLIC tavs2pc_xml tavs2pc_callback faxdesk_iface imfilter2_iface
  tavs2pc_fax tavs2pc_texts qvrcommon qvrpcscanconfig_iface plat qvrimagecheck PRIVATE pdfpages PkgConfig::FAX2PC_GIO Qt6::Core)
set_target_properties(tavs2pc_faxcore PROPERTIES POSITION_INDEPENDENT_CODE ON)

qvr_add_test(tavs2pc_faxreaders_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/FaxSettingsReaders_test.cpp LIBS tavs2pc_faxcore LABELS scan)
qvr_add_test(tavs2pc_faxprocessor_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/FaxProcessor_test.cpp LIBS tavs2pc_faxcore faxdesk_pages
  pdfpages Qt6::Widgets LABELS scan TIMEOUT 180)
if(TARGET tavs2pc_faxprocessor_tests)
  # A conversion library that answers success over an empty document.
  add_library(fax2pc_emptyfilter MODULE ${CMAKE_CURRENT_LIST_DIR}/tests/EmptyFilter.cpp)
  target_link_libraries(fax2pc_emptyfilter PRIVATE imfilter2_iface)
  set_target_properties(fax2pc_emptyfilter PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden)
  add_dependencies(tavs2pc_faxprocessor_tests faxdesk imfilter2 fax2pc_emptyfilter)
  target_compile_definitions(tavs2pc_faxprocessor_tests PRIVATE POINTERHOLDER_TRANSITION=4
    FAX2PC_LIBRARIES="$<TARGET_FILE_DIR:faxdesk>" FAX2PC_EMPTY_FILTER="$<TARGET_FILE:fax2pc_emptyfilter>")
  set_target_properties(tavs2pc_faxprocessor_tests PROPERTIES CXX_STANDARD 17)
endif()
qvr_add_test(tavs2pc_faxevents_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/FaxEvents_test.cpp LIBS tavs2pc_faxcore
  Qt6::Widgets LABELS scan TIMEOUT 180)
if(TARGET tavs2pc_faxevents_tests)
  add_dependencies(tavs2pc_faxevents_tests faxdesk imfilter2)
  target_compile_definitions(tavs2pc_faxevents_tests PRIVATE FAX2PC_LIBRARIES="$<TARGET_FILE_DIR:faxdesk>")
endif()
qvr_add_fuzzer(tavs2pc_faxreaders_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz/readers_fuzz.cpp LIBS tavs2pc_faxcore
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/fuzz/readers)
qvr_add_fuzzer(tavs2pc_pagelist_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz/pagelist_fuzz.cpp LIBS tavs2pc_faxcore
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/fuzz/pagelists)

# A fax event through the device-task daemon and the session bus to the stored document.
qvr_add_test(tavs2pc_faxbus_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/FaxBus_test.cpp LIBS tavs2pc_entry
  zeloskin_iface qvrcommon LABELS scan TIMEOUT 180)
if(TARGET tavs2pc_faxbus_tests AND TARGET tavbus_fixture)
  target_link_libraries(tavs2pc_faxbus_tests PRIVATE tavbus_fixture)
  add_dependencies(tavs2pc_faxbus_tests Calder.TavS2PC ZeloSkin QVR.PCScanConfig faxdesk imfilter2)
  target_compile_definitions(tavs2pc_faxbus_tests PRIVATE TAVS2PC_PROGRAM="$<TARGET_FILE:Calder.TavS2PC>"
    ZELOSKIN_LIBRARY="$<TARGET_FILE:ZeloSkin>" QVR_PCSCANCONFIG_LIBRARY="$<TARGET_FILE:QVR.PCScanConfig>")
endif()
