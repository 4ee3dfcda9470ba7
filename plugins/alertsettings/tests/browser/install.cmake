# Lays out a program folder as an installation has it for the alert settings browser test: the
# program and plug-ins as hard links (copies across file systems), the page sets and skins copied
# with the alert settings' own pages from the sources over them, and the configuration.
#   cmake -DDST=<folder> -DPROGRAM=<program> "-DFILES=<file>;..." -DPAGES=<alert settings pages> -P install.cmake
cmake_policy(VERSION 3.20)
get_filename_component(bin "${PROGRAM}" DIRECTORY)
file(MAKE_DIRECTORY "${DST}")
foreach(f IN LISTS PROGRAM FILES)
  get_filename_component(name "${f}" NAME)
  file(REMOVE "${DST}/${name}")
  file(CREATE_LINK "${f}" "${DST}/${name}" COPY_ON_ERROR)
endforeach()
foreach(d "HTML Layouts" "HTML Layouts_RTL" "Skins")
  file(COPY "${bin}/${d}" DESTINATION "${DST}")
endforeach()
file(GLOB pages "${PAGES}/*")
file(COPY ${pages} DESTINATION "${DST}/HTML Layouts")
file(COPY_FILE "${bin}/Config.xml" "${DST}/Config.xml" ONLY_IF_DIFFERENT)
