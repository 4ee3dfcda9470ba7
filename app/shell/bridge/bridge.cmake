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

# The base of the pages' script objects, for every program with pages.
add_library(qvrpageobject STATIC ${BRIDGE_DIR}/PageObject.cpp)
target_include_directories(qvrpageobject PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(qvrpageobject PUBLIC plat)

# The panes that show a view and the host that starts the bridge for them, for every program with
# screens (no UI manager in it).
find_package(Qt6 REQUIRED COMPONENTS Widgets)
add_library(qvrviewhost STATIC ${BRIDGE_DIR}/host/ViewHost.cpp ${BRIDGE_DIR}/host/CWebPane.cpp
  ${BRIDGE_DIR}/host/PopupPlacement.cpp)
set_target_properties(qvrviewhost PROPERTIES AUTOMOC ON)
target_include_directories(qvrviewhost PUBLIC ${BRIDGE_DIR}/host)
target_link_libraries(qvrviewhost PUBLIC qvrbridge Qt6::Widgets)

# The user's page folder, filled from one of a program's layout folders.
add_library(qvrpagefolder STATIC ${BRIDGE_DIR}/host/PageFolder.cpp)
target_include_directories(qvrpagefolder PUBLIC ${BRIDGE_DIR}/host)
target_link_libraries(qvrpagefolder PUBLIC qvrcommon plat PRIVATE QVRConfig)

# The programs' web views: only programs link the web engine, the tests drive pages in a browser.
find_package(Qt6 REQUIRED COMPONENTS WebEngineWidgets)
add_library(qvrwebview STATIC ${BRIDGE_DIR}/webview/BridgeWebPage.cpp ${BRIDGE_DIR}/webview/WebViews.cpp)
set_target_properties(qvrwebview PROPERTIES AUTOMOC ON)
target_include_directories(qvrwebview PUBLIC ${BRIDGE_DIR}/webview)
target_link_libraries(qvrwebview PUBLIC qvrviewhost Qt6::WebEngineWidgets)

qvr_add_fuzzer(bridge_message_fuzz SOURCES ${BRIDGE_DIR}/fuzz/message_fuzz.cpp LIBS qvrbridge
  CORPUS ${BRIDGE_DIR}/fuzz/corpus)

if(QVR_TESTS)
  qvr_add_test(bridge_tests SOURCES ${BRIDGE_DIR}/tests/bridge_test.cpp LIBS qvrbridge qvrcommon LABELS shell)

  # The program the browser test drives: the bridge, the UI manager and a test logic class.
  add_executable(bridge_test_app ${BRIDGE_DIR}/tests/bridge_test_app.cpp)
  target_link_libraries(bridge_test_app PRIVATE qvrbridge qvrframe qvr_testing_headers)
  qvr_add_browser_test(bridge SCRIPT ${BRIDGE_DIR}/tests/bridge_browser_test.mjs PROGRAM bridge_test_app
    ENV QVR_BRIDGE_PAGES=${BRIDGE_DIR}/tests/pages LABELS shell)
endif()
