# The requirement checks in the command library, and their tests (the device-document check against
# the simulated device, its document fetched by the settings manager as the program sets it).
target_sources(qvrcommands PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ReqCmdMgr.cpp ${CMAKE_CURRENT_LIST_DIR}/RegistryKeyExistCmd.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeviceCapsCmd.cpp ${CMAKE_CURRENT_LIST_DIR}/DeviceTypeCmd.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeviceStatusCmd.cpp ${CMAKE_CURRENT_LIST_DIR}/UserModeCmd.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ModuleAvailableCmd.cpp ${CMAKE_CURRENT_LIST_DIR}/FileExistsCmd.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CheckVersionCmd.cpp)
qvr_add_test(qvrreqcmd_tests SOURCES tests/ReqCmdMgr_test.cpp LIBS qvrshell qvrsettings devsim LABELS shell)
if(TARGET qvrreqcmd_tests)
  target_include_directories(qvrreqcmd_tests PRIVATE ${PROJECT_SOURCE_DIR}/libs/core/Config/src)
endif()
