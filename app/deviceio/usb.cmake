# The USB transports ask the UI manager for the selected device and its power state, and load the
# device-manager library by name.
target_link_libraries(deviceio PUBLIC qvrshell ${CMAKE_DL_LIBS})
# The framed exchanges trace through the application's logger.
target_link_libraries(deviceio PUBLIC qvrlogging)
