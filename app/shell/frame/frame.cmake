# The main application Calder.Application: start-up, command line, single instance and its frame.
find_package(Qt6 REQUIRED COMPONENTS Widgets DBus)
add_library(qvrframe STATIC
  ${CMAKE_CURRENT_LIST_DIR}/QVRCommandLineInfo.cpp ${CMAKE_CURRENT_LIST_DIR}/InstanceListener.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SingleInstanceLock.cpp ${CMAKE_CURRENT_LIST_DIR}/CrashReport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CMainFrame.cpp ${CMAKE_CURRENT_LIST_DIR}/CQVRSkeleton1App.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CRightView.cpp ${CMAKE_CURRENT_LIST_DIR}/CHeaderView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BridgePopupPage.cpp ${CMAKE_CURRENT_LIST_DIR}/BrowserTestAnswers.cpp)
set_target_properties(qvrframe PROPERTIES AUTOMOC ON)
target_include_directories(qvrframe PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(qvrframe PUBLIC qvrshell qvrbridge qvrviewhost Qt6::Widgets Qt6::DBus)
# The device-task server's signals.
target_link_libraries(qvrframe PRIVATE qvrtavbus qvrstartcheck)
# The main window on the window bus.
target_link_libraries(qvrframe PUBLIC platbus platmsgloop)
# The device list pane.
target_link_libraries(qvrframe PUBLIC devicelistview)
# The application box pane.
target_link_libraries(qvrframe PUBLIC appboxpanel)
# The home frame.
target_link_libraries(qvrframe PUBLIC devicelisthome)
# The settings screens' managers, built into the UI manager at start.
target_link_libraries(qvrframe PUBLIC qvrsettings)

add_executable(Calder.Application ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(Calder.Application PRIVATE qvrframe qvrwebview qvrtavbus)
install(TARGETS Calder.Application DESTINATION bin)
# The program's help pages, which the help links open.
install(DIRECTORY ${CMAKE_CURRENT_LIST_DIR}/../help/ DESTINATION bin/Help)
# The page sets and the program folder's configuration beside the built program, as installed.
add_custom_command(TARGET Calder.Application POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_directory "${CMAKE_CURRENT_LIST_DIR}/../pages/HTML Layouts"
          "$<TARGET_FILE_DIR:Calder.Application>/HTML Layouts"
  COMMAND ${CMAKE_COMMAND} "-DSRC=${CMAKE_CURRENT_LIST_DIR}/../pages/HTML Layouts"
          "-DDST=$<TARGET_FILE_DIR:Calder.Application>/HTML Layouts_RTL"
          -P ${CMAKE_CURRENT_LIST_DIR}/../pages/rtl_layout.cmake
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_CURRENT_LIST_DIR}/../Config.xml
          $<TARGET_FILE_DIR:Calder.Application>/Config.xml
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_CURRENT_LIST_DIR}/../help
          $<TARGET_FILE_DIR:Calder.Application>/Help
  VERBATIM)
# The settings, address-book, popups, alert settings, PC-fax settings, alert program, scan-to-PC
# settings and supplies program's screens' pages join both page sets; the shell's own files win.
set(SCREEN_PAGES "${PROJECT_SOURCE_DIR}/app/settings/pages;${PROJECT_SOURCE_DIR}/app/addressbook/pages"
  "${PROJECT_SOURCE_DIR}/plugins/popups/pages" "${PROJECT_SOURCE_DIR}/plugins/alertsettings/pages"
  "${PROJECT_SOURCE_DIR}/plugins/rador/pages" "${PROJECT_SOURCE_DIR}/alerts/program/pages"
  "${PROJECT_SOURCE_DIR}/plugins/pcscan/pages" "${PROJECT_SOURCE_DIR}/utilities/Calder.OrderSupplies/pages")
set(SHELL_PAGES "${CMAKE_CURRENT_LIST_DIR}/../pages/HTML Layouts")
set(MERGE_PAGES ${CMAKE_CURRENT_LIST_DIR}/../pages/merge_pages.cmake)
add_custom_command(TARGET Calder.Application POST_BUILD
  COMMAND ${CMAKE_COMMAND} "-DSRC=${SCREEN_PAGES}" "-DDST=$<TARGET_FILE_DIR:Calder.Application>/HTML Layouts"
          "-DKEEP=${SHELL_PAGES}" -P ${MERGE_PAGES}
  COMMAND ${CMAKE_COMMAND} "-DSRC=${SCREEN_PAGES}" "-DDST=$<TARGET_FILE_DIR:Calder.Application>/HTML Layouts_RTL"
          "-DKEEP=${SHELL_PAGES}" -DRTL=ON -P ${MERGE_PAGES}
  VERBATIM)

# Its picture of the frame at full size, on a screen that holds it; the help links' opener recorded.
qvr_add_browser_test(frame SCRIPT ${CMAKE_CURRENT_LIST_DIR}/tests/frame_browser_test.mjs PROGRAM Calder.Application
  ARGS /T=2 ENV QVR_SCREENSHOT_DIR=@HOME@/shots QVR_SCREENSHOT_DELAY_MS=1500
  QT_QPA_PLATFORM=offscreen:configfile=${PROJECT_SOURCE_DIR}/testing/support/offscreen/desktop.json
  PATH=@HOME@/bin:/usr/local/bin:/usr/bin:/bin QVR_LAUNCH_LOG=@HOME@/launches.log LABELS shell)
if(TEST browser.frame)
  set_tests_properties(browser.frame PROPERTIES ENVIRONMENT "QVR_LAUNCHPROBE=$<TARGET_FILE:launchprobe>")
endif()
# The Device Settings tab against a simulated device the script starts.
qvr_add_browser_test(frame_settings SCRIPT ${CMAKE_CURRENT_LIST_DIR}/tests/frame_settings_browser_test.mjs
  PROGRAM Calder.Application ARGS /T=1 LABELS shell settings)
if(TEST browser.frame_settings)
  set_tests_properties(browser.frame_settings PROPERTIES ENVIRONMENT "QVR_DEVSIM=$<TARGET_FILE:devsim_program>")
endif()
# The Solution Settings tab against a simulated USB device the script starts.
qvr_add_browser_test(frame_solution SCRIPT ${CMAKE_CURRENT_LIST_DIR}/tests/frame_solution_browser_test.mjs
  PROGRAM Calder.Application ARGS /T=1 LABELS shell settings)
if(TEST browser.frame_solution)
  set_tests_properties(browser.frame_solution PROPERTIES ENVIRONMENT "QVR_DEVSIM=$<TARGET_FILE:devsim_program>")
endif()
# Unsaved settings asked about before a tab leaves them.
qvr_add_browser_test(frame_dirty SCRIPT ${CMAKE_CURRENT_LIST_DIR}/tests/frame_dirty_browser_test.mjs
  PROGRAM Calder.Application ARGS /T=1 ENV QVR_BRIDGE_TEST_QUESTIONS=NYNYNY LABELS shell settings)
if(TEST browser.frame_dirty)
  set_tests_properties(browser.frame_dirty PROPERTIES ENVIRONMENT "QVR_DEVSIM=$<TARGET_FILE:devsim_program>")
endif()
# A selected device that cannot be reached: the no-information screen, offscreen and on an X server
# of the test's own.
foreach(kind refused silent vanished)
  foreach(display offscreen xserver)
    set(platform QT_QPA_PLATFORM=offscreen)
    set(xserver 0)
    if(display STREQUAL "xserver")
      # The test's X server has no GL: the web engine's shared context is left out.
      set(platform QT_QPA_PLATFORM=xcb QT_XCB_GL_INTEGRATION=none)
      set(xserver 1)
    endif()
    qvr_add_browser_test(details_${kind}_${display} SCRIPT ${CMAKE_CURRENT_LIST_DIR}/tests/details_unreachable_browser_test.mjs
      PROGRAM Calder.Application ARGS /T=1 ENV ${platform} QT_QPA_PLATFORMTHEME=generic TIMEOUT 150
      LABELS shell deviceio)
    if(TEST browser.details_${kind}_${display})
      set_tests_properties(browser.details_${kind}_${display} PROPERTIES ENVIRONMENT
        "QVR_UNREACHABLE=${kind};QVR_XSERVER=${xserver};QVR_TESTPEERS=$<TARGET_FILE:testpeers>;QVR_DEVSIM=$<TARGET_FILE:devsim_program>")
    endif()
  endforeach()
endforeach()
qvr_add_test(frame_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/frame_test.cpp LIBS qvrframe qvr_testing_bus LABELS shell)
qvr_add_test(browser_answers_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/browser_answers_test.cpp LIBS qvrframe
  LABELS shell)
qvr_add_test(mainframe_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/mainframe_test.cpp LIBS qvrframe LABELS shell)
if(TARGET mainframe_tests)
  # The frame's screenshot goes to the build folder. Qt reads the platform's file name as Latin-1, so
  # the two screens come from the source tree rather than the test's home.
  target_compile_definitions(mainframe_tests PRIVATE QVR_SCREENSHOT_DIR="${PROJECT_BINARY_DIR}/screenshots"
    QVR_TWO_SCREENS="${PROJECT_SOURCE_DIR}/testing/support/offscreen/two-screens.json")
endif()
if(QVR_TESTS)
  qvr_add_fuzzer(handover_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz/handover_fuzz.cpp LIBS qvrframe
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/fuzz/handover_corpus)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/header.cmake)
# The shell's own pages as the build folder has them; then the screens' pages merged into both sets,
# below DESTDIR as every installed file.
install(DIRECTORY "${SHELL_PAGES}/" DESTINATION "bin/HTML Layouts")
install(CODE "execute_process(COMMAND \${CMAKE_COMMAND} \"-DSRC=${SCREEN_PAGES}\" \"-DKEEP=${SHELL_PAGES}\"
  \"-DDST=\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/HTML Layouts\" -P ${MERGE_PAGES})")
install(CODE "execute_process(COMMAND \${CMAKE_COMMAND} \"-DSRC=${SCREEN_PAGES}\" \"-DKEEP=${SHELL_PAGES}\"
  \"-DDST=\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/HTML Layouts_RTL\" -DRTL=ON -P ${MERGE_PAGES})")
