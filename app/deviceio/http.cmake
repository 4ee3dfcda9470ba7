# The HTTP client asks the UI manager's services for the selected device and credentials, and the
# device list's address helpers for host addresses; it translates its messages and writes to the
# application's log.
target_link_libraries(deviceio PUBLIC qvruiface devicelistentry qvrlocalize qvrlogging)
