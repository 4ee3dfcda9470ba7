# The main application Calder.Application: start-up, command line, single instance and its frame.
find_package(Qt6 REQUIRED COMPONENTS Widgets DBus)
add_library(qvrframe STATIC
  ${CMAKE_CURRENT_LIST_DIR}/QVRCommandLineInfo.cpp ${CMAKE_CURRENT_LIST_DIR}/InstanceListener.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SingleInstanceLock.cpp ${CMAKE_CURRENT_LIST_DIR}/CrashReport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CMainFrame.cpp ${CMAKE_CURRENT_LIST_DIR}/CQVRSkeleton1App.cpp)
set_target_properties(qvrframe PROPERTIES AUTOMOC ON)
target_include_directories(qvrframe PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(qvrframe PUBLIC qvrshell Qt6::Widgets Qt6::DBus)

add_executable(Calder.Application ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(Calder.Application PRIVATE qvrframe)
install(TARGETS Calder.Application DESTINATION bin)

qvr_add_test(frame_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/frame_test.cpp LIBS qvrframe LABELS shell)
qvr_add_test(mainframe_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/mainframe_test.cpp LIBS qvrframe LABELS shell)
if(TARGET mainframe_tests)
  # The frame's screenshot goes to the build folder.
  target_compile_definitions(mainframe_tests PRIVATE QVR_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
endif()
if(QVR_TESTS)
  qvr_add_fuzzer(handover_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz/handover_fuzz.cpp LIBS qvrframe
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/fuzz/handover_corpus)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/header.cmake)
