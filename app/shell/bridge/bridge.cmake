# The screens' bridge: pages served on loopback to the views, page script calls over WebSockets.
find_package(Qt6 REQUIRED COMPONENTS Core Network HttpServer WebSockets)
pkg_check_modules(QVR_XSLT REQUIRED IMPORTED_TARGET libxslt)
set(BRIDGE_DIR ${CMAKE_CURRENT_LIST_DIR})
add_library(qvrbridge STATIC ${BRIDGE_DIR}/BridgeMessage.cpp ${BRIDGE_DIR}/BridgeFiles.cpp
  ${BRIDGE_DIR}/BridgeServer.cpp ${BRIDGE_DIR}/BridgeView.cpp ${BRIDGE_DIR}/BridgeListener.cpp
  ${BRIDGE_DIR}/BridgeRelay.cpp)
target_include_directories(qvrbridge PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(qvrbridge PUBLIC plat Qt6::Core Qt6::Network Qt6::HttpServer Qt6::WebSockets
  PRIVATE PkgConfig::QVR_XSLT)
qt_add_resources(qvrbridge bridge_pages PREFIX /bridge BASE ${BRIDGE_DIR}/pages FILES ${BRIDGE_DIR}/pages/bridge.js)

qvr_add_fuzzer(bridge_message_fuzz SOURCES ${BRIDGE_DIR}/fuzz/message_fuzz.cpp LIBS qvrbridge
  CORPUS ${BRIDGE_DIR}/fuzz/corpus)

if(QVR_TESTS)
  qvr_add_test(bridge_tests SOURCES ${BRIDGE_DIR}/tests/bridge_test.cpp LIBS qvrbridge qvrcommon LABELS shell)

  # The program the browser test drives: the bridge, the UI manager and a test logic class.
  add_executable(bridge_test_app ${BRIDGE_DIR}/tests/bridge_test_app.cpp)
  target_link_libraries(bridge_test_app PRIVATE qvrbridge qvrframe)
  qvr_add_browser_test(bridge SCRIPT ${BRIDGE_DIR}/tests/bridge_browser_test.mjs PROGRAM bridge_test_app
    ENV QVR_BRIDGE_PAGES=${BRIDGE_DIR}/tests/pages LABELS shell)
endif()
