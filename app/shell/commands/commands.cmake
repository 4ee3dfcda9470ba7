# The command manager, its actions, the parameter macros and the path resolvers: a library of their
# own below the shell and the device list, reaching the UI manager through its services interface;
# their tests run programs through the launcher stand-in and load the fax user library, whose fax
# queues are a private scheduler's.
add_library(qvrcommands STATIC
  ${CMAKE_CURRENT_LIST_DIR}/MacroParams.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PathResolver.cpp ${CMAKE_CURRENT_LIST_DIR}/CompositePathResolver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IniPathResolver.cpp ${CMAKE_CURRENT_LIST_DIR}/RegistryPathResolver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CmdMgr.cpp ${CMAKE_CURRENT_LIST_DIR}/ActionInfo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ActionInfoList.cpp ${CMAKE_CURRENT_LIST_DIR}/RegisteredAction.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShellExecuteCmd.cpp ${CMAKE_CURRENT_LIST_DIR}/NavigateCmd.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SetRegistryCmd.cpp ${CMAKE_CURRENT_LIST_DIR}/OpenDHtmlPopupCmd.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RADorCmd.cpp ${CMAKE_CURRENT_LIST_DIR}/NavigateWithParamCmd.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UpdateStatusCmd.cpp ${CMAKE_CURRENT_LIST_DIR}/MethodInvokeCmd.cpp)
target_link_libraries(qvrcommands PUBLIC qvruiface qvruiconfig qvrlaunch qvropenerwatch qvrlocalize qvrlogging qvrcommon plat
  faxagent_interfaces faxagentui_interfaces)
target_link_libraries(qvrshell PUBLIC qvrcommands)
qvr_add_test(qvrcommands_tests
  SOURCES tests/MacroParams_test.cpp tests/PathResolver_test.cpp tests/CmdMgr_test.cpp tests/Actions_test.cpp
  LIBS qvrshell faxcommon qvr_testing_cups LABELS shell)
if(TARGET qvrcommands_tests)
  add_dependencies(qvrcommands_tests FaxAgent FaxAgentUI ArgRecorder rastertocdrfax cdrfax)
  target_compile_definitions(qvrcommands_tests PRIVATE QVR_FAXAGENT="$<TARGET_FILE:FaxAgent>"
    QVR_FAXAGENTUI="$<TARGET_FILE:FaxAgentUI>" QVR_RECORDER="$<TARGET_FILE:ArgRecorder>"
    FAX_FILTER="$<TARGET_FILE:rastertocdrfax>" FAX_BACKEND="$<TARGET_FILE:cdrfax>"
    FAX_PPD="${PROJECT_SOURCE_DIR}/fax/port/cups/calder-pcfax.ppd")
endif()
