# Lays out the alert program browser test's program folder: the program as a hard link (a copy
# across file systems) with the launch probe as the main program and the supplies program beside it,
# which the pages' buttons start from the program's own folder.
#   cmake -DDST=<folder> -DPROGRAM=<program> -DPROBE=<launch probe> "-DNAMES=<name>;..." -P install.cmake
cmake_policy(VERSION 3.20)
file(MAKE_DIRECTORY "${DST}")
get_filename_component(name "${PROGRAM}" NAME)
file(REMOVE "${DST}/${name}")
file(CREATE_LINK "${PROGRAM}" "${DST}/${name}" COPY_ON_ERROR)
foreach(n IN LISTS NAMES)
  file(REMOVE "${DST}/${n}")
  file(CREATE_LINK "${PROBE}" "${DST}/${n}" COPY_ON_ERROR)
endforeach()
