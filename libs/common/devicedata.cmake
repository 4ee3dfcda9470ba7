# The shared device record lives in its own folder and target.
add_subdirectory(devicedata)
