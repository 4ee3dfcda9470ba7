# The device-task server's bus proxies and stubs, and the session check of the live-update notice,
# in their own target (Qt's bus module through platbus).
add_subdirectory(tavbus)
