# The tab bar, its header page and the UI mode controller of the main frame.
set(HEADER_PAGES "${CMAKE_CURRENT_LIST_DIR}/../pages/HTML Layouts")
target_sources(qvrframe PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/TabInfo.cpp ${CMAKE_CURRENT_LIST_DIR}/TabDispatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MasterTabManager.cpp ${CMAKE_CURRENT_LIST_DIR}/UIModeCtrl.cpp)
install(FILES "${HEADER_PAGES}/qvrheader.xslt" "${HEADER_PAGES}/header.js" "${HEADER_PAGES}/header.css"
  "${HEADER_PAGES}/start.html" "${HEADER_PAGES}/home.html" "${HEADER_PAGES}/screen.css"
  DESTINATION "bin/HTML Layouts")
install(CODE "execute_process(COMMAND \${CMAKE_COMMAND} \"-DSRC=${HEADER_PAGES}\"
  \"-DDST=\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/HTML Layouts_RTL\" -P ${CMAKE_CURRENT_LIST_DIR}/../pages/rtl_layout.cmake)")

qvr_add_test(header_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/header_test.cpp LIBS qvrframe LABELS shell)
if(TARGET header_tests)
  target_compile_definitions(header_tests PRIVATE QVR_HEADER_PAGES="${HEADER_PAGES}")
endif()
