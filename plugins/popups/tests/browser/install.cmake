# Lays out a program folder as an installation has it, for browser tests that need files beside
# the program (the tray program, a test plug-in): the program and libraries as hard links (copies
# across file systems), the page sets and skins copied, and the configuration with the test
# plug-in added.
# The popups' own pages are taken from the sources, so that a page edited since the program was
# linked is the one tested.
#   cmake -DDST=<folder> -DPROGRAM=<program> "-DFILES=<file>;..." -DPROBE=<launch probe>
#         -DPLUGIN=<test plug-in> -DPAGES=<popups pages> -P install.cmake
cmake_policy(VERSION 3.20)
get_filename_component(bin "${PROGRAM}" DIRECTORY)
file(MAKE_DIRECTORY "${DST}")
foreach(f IN LISTS PROGRAM FILES PLUGIN)
  get_filename_component(name "${f}" NAME)
  file(REMOVE "${DST}/${name}")
  file(CREATE_LINK "${f}" "${DST}/${name}" COPY_ON_ERROR)
endforeach()
file(REMOVE "${DST}/Pennant.exe")
file(CREATE_LINK "${PROBE}" "${DST}/Pennant.exe" COPY_ON_ERROR)
foreach(d "HTML Layouts" "HTML Layouts_RTL" "Skins")
  file(COPY "${bin}/${d}" DESTINATION "${DST}")
endforeach()
file(GLOB pages "${PAGES}/*")
file(COPY ${pages} DESTINATION "${DST}/HTML Layouts")
get_filename_component(plugin "${PLUGIN}" NAME)
file(READ "${bin}/Config.xml" text)
string(REPLACE "<library src=\"QVR.Popups.so\"/>" "<library src=\"QVR.Popups.so\"/><library src=\"${plugin}\"/>"
  text "${text}")
file(WRITE "${DST}/Config.xml.part" "${text}")
file(RENAME "${DST}/Config.xml.part" "${DST}/Config.xml")
