# A page call ("onevent") through the screens' bridge to a test logic class next to a bare
# QWebSocketServer echo, both answered on loopback in the same process.
find_package(Qt6 REQUIRED COMPONENTS Core Network WebSockets HttpServer Widgets DBus)
qvr_add_benchmark(bridge_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/bridge_bench.cpp LIBS qvrbridge qvrshell)
