# The logger client and function trace live in their own folder and target.
add_subdirectory(logging)
