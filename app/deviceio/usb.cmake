# The USB transports ask the UI manager's services for the selected device and its power state, and
# load the device-manager and power-save libraries from the program's folders.
target_link_libraries(deviceio PUBLIC qvruiface ${CMAKE_DL_LIBS})
add_dependencies(deviceio pwrnap)
# The framed exchanges trace through the application's logger.
target_link_libraries(deviceio PUBLIC qvrlogging)
