# The status monitor and the detail screens with their data sources and groups: folders of their own
# in the device I/O library, each with its tests and fuzzers.
file(GLOB DEVICEIO_SCREEN_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/status/*.cpp
     ${CMAKE_CURRENT_LIST_DIR}/details/*.cpp)
target_sources(deviceio PRIVATE ${DEVICEIO_SCREEN_SOURCES})
target_include_directories(deviceio PUBLIC ${CMAKE_CURRENT_LIST_DIR})
# The troubleshooting launcher calls the help-guide server by its interface.
target_link_libraries(deviceio PUBLIC guidepost_iface)
if(QVR_TESTS)
  file(GLOB STATUS_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/status/tests/*_test.cpp)
  qvr_add_test(deviceio_status_tests SOURCES ${STATUS_TEST_SOURCES} LIBS deviceio qvrshell devsim LABELS deviceio
    TIMEOUT 300)
  if(TARGET deviceio_status_tests)
    target_compile_definitions(deviceio_status_tests PRIVATE
      QVR_DEVSIM_FIXTURES="${PROJECT_SOURCE_DIR}/testing/devsim/fixtures")
  endif()
  file(GLOB DETAILS_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/details/tests/*_test.cpp)
  qvr_add_test(deviceio_details_tests SOURCES ${DETAILS_TEST_SOURCES} LIBS deviceio qvrshell devsim
    LABELS deviceio TIMEOUT 300)
  if(TARGET deviceio_details_tests)
    target_compile_definitions(deviceio_details_tests PRIVATE
      QVR_DEVSIM_FIXTURES="${PROJECT_SOURCE_DIR}/testing/devsim/fixtures"
      QVR_PAGE_FIXTURES="${PROJECT_SOURCE_DIR}/app/shell/pages/HTML Layouts")
  endif()
  # The browser test's program: the detail screens over the bridge against a simulated device.
  find_package(Qt6 REQUIRED COMPONENTS Widgets DBus Network HttpServer WebSockets)
  add_executable(details_browser_app ${CMAKE_CURRENT_LIST_DIR}/details/tests/details_browser_app.cpp)
  target_link_libraries(details_browser_app PRIVATE qvrframe devsim qvr_testing)
  target_compile_definitions(details_browser_app PRIVATE
    QVR_DEVSIM_FIXTURES="${PROJECT_SOURCE_DIR}/testing/devsim/fixtures"
    QVR_PAGE_FIXTURES="${PROJECT_SOURCE_DIR}/app/shell/pages/HTML Layouts")
  if(COMMAND qvr_add_browser_test)
    qvr_add_browser_test(detailed_information SCRIPT ${CMAKE_CURRENT_LIST_DIR}/details/tests/details_browser_test.mjs
      PROGRAM details_browser_app ENV QVR_DETAIL_LAYOUTS=${PROJECT_SOURCE_DIR}/app/shell/pages TIMEOUT 120
      LABELS deviceio)
    qvr_add_browser_test(detailed_information_silent
      SCRIPT ${CMAKE_CURRENT_LIST_DIR}/details/tests/details_silent_browser_test.mjs PROGRAM details_browser_app
      ARGS silent ENV QVR_DETAIL_LAYOUTS=${PROJECT_SOURCE_DIR}/app/shell/pages TIMEOUT 120 LABELS deviceio)
    # The read stopped from its loading dialog, then read again.
    qvr_add_browser_test(detailed_information_stop
      SCRIPT ${CMAKE_CURRENT_LIST_DIR}/details/tests/details_stop_browser_test.mjs PROGRAM details_browser_app
      ARGS slow ENV QVR_DETAIL_LAYOUTS=${PROJECT_SOURCE_DIR}/app/shell/pages TIMEOUT 120 LABELS deviceio)
  endif()
  qvr_add_fuzzer(deviceio_info_document_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/details/fuzz/info_document_fuzz.cpp
    LIBS deviceio CORPUS ${CMAKE_CURRENT_LIST_DIR}/details/fuzz/corpus SECONDS 10)
  qvr_add_fuzzer(deviceio_status_text_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/status/fuzz/status_text_fuzz.cpp
    LIBS deviceio CORPUS ${CMAKE_CURRENT_LIST_DIR}/status/fuzz/corpus SECONDS 10)
endif()
