# The HTTP client asks the UI manager for the selected device and credentials, and the device list
# for host addresses; it writes to the application's log.
target_link_libraries(deviceio PUBLIC qvrshell devicelist qvrlogging)
