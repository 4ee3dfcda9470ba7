# The scan-to-PC and fax-to-PC registration the UI manager's notifications and command-line requests
# run, and the built-in logic classes of script errors and supplies ordering; the tests of those
# workflows.
target_sources(qvrshell PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/RegistrationReply.cpp ${CMAKE_CURRENT_LIST_DIR}/ScanFaxRegistration.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LogScriptError.cpp ${CMAKE_CURRENT_LIST_DIR}/OrderSuppliesLC.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SuppliesProgram.cpp)
# The uninstall signal goes out on the session bus.
find_package(Qt6 REQUIRED COMPONENTS DBus)
target_link_libraries(qvrshell PUBLIC Qt6::DBus)

qvr_add_test(workflow_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/Registration_test.cpp ${CMAKE_CURRENT_LIST_DIR}/tests/Notify_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/CommandLine_test.cpp ${CMAKE_CURRENT_LIST_DIR}/tests/LogicClasses_test.cpp
  LIBS qvrshell devsim qvr_testing_credentials LABELS shell)
if(TARGET workflow_tests)
  # The device list's simulated devices and configuration fixtures.
  target_include_directories(workflow_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/app/devicelist/tests
                                                    ${PROJECT_SOURCE_DIR}/app/shell/tests
                                                    ${PROJECT_SOURCE_DIR}/libs/core/Config/src)
  # The USB side is reached through the device-manager stand-in.
  add_dependencies(workflow_tests orveldevm)
endif()
if(QVR_TESTS)
  qvr_add_fuzzer(registration_reply_fuzz
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz/registration_reply_fuzz.cpp ${CMAKE_CURRENT_LIST_DIR}/RegistrationReply.cpp
    LIBS qvrcommon CORPUS ${CMAKE_CURRENT_LIST_DIR}/fuzz/corpus)
  if(TARGET registration_reply_fuzz)
    target_include_directories(registration_reply_fuzz PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  endif()
endif()

# The script error log in Chromium: a page of the bridge fails and the log records it.
if(QVR_TESTS)
  add_executable(script_error_app ${CMAKE_CURRENT_LIST_DIR}/tests/script_error_app.cpp)
  target_include_directories(script_error_app PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(script_error_app PRIVATE qvrbridge qvrshell qvr_testing_headers)
  qvr_add_browser_test(script_error SCRIPT ${CMAKE_CURRENT_LIST_DIR}/tests/script_error_browser_test.mjs
    PROGRAM script_error_app
    ENV QVR_BRIDGE_PAGES=${CMAKE_CURRENT_LIST_DIR}/tests/pages QVR_TEST_BOXES=@HOME@/boxes.txt LABELS shell)
endif()
