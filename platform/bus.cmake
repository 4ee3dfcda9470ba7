# The bus layer (platbus): connections to the system and session buses by their addresses, names
# and paths made from CLSIDs, bounded calls with their failures as HRESULTs, callers' identities and
# activation files. QtDBus, kept out of `plat`.
find_package(Qt6 REQUIRED COMPONENTS DBus)
file(GLOB PLATBUS_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/bus/src/*.cpp)
add_library(platbus STATIC ${PLATBUS_SOURCES})
target_include_directories(platbus PUBLIC ${CMAKE_CURRENT_LIST_DIR}/bus/include)
target_link_libraries(platbus PUBLIC plat platmsgloop Qt6::DBus)
# The published windows' bus object.
set_target_properties(platbus PROPERTIES AUTOMOC ON)
qvr_add_test(platbus_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/bus/tests/bus_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bus/tests/window_test.cpp LIBS platbus qvr_testing_bus
  LABELS platform)
