# The HTTP client asks the UI manager for the selected device and credentials, and the device list
# for host addresses.
target_link_libraries(deviceio PUBLIC qvrshell devicelist)
