# Message windows served by a thread's Qt event loop, and calls handed to a Qt object's thread
# (platmsgloop): Qt, kept out of `plat`.
find_package(Qt6 REQUIRED COMPONENTS Core)
add_library(platmsgloop STATIC ${CMAKE_CURRENT_LIST_DIR}/msgloop/src/msgloop.cpp
            ${CMAKE_CURRENT_LIST_DIR}/msgloop/src/qtcallqueue.cpp)
target_include_directories(platmsgloop PUBLIC ${CMAKE_CURRENT_LIST_DIR}/msgloop/include)
target_link_libraries(platmsgloop PUBLIC plat Qt6::Core)
set_target_properties(platmsgloop PROPERTIES POSITION_INDEPENDENT_CODE ON)
qvr_add_test(platmsgloop_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/msgloop/tests/msgloop_test.cpp LIBS platmsgloop
  LABELS platform)
