# Makes the right-to-left page set from the left-to-right one: the same files, every page's
# <html> element with dir="rtl".   cmake -DSRC=<HTML Layouts> -DDST=<HTML Layouts_RTL> -P rtl_layout.cmake
file(REMOVE_RECURSE "${DST}")
file(MAKE_DIRECTORY "${DST}")
file(GLOB files RELATIVE "${SRC}" "${SRC}/*")
foreach(f IN LISTS files)
  if(f MATCHES "\\.(html|htm|xslt)$")
    file(READ "${SRC}/${f}" text)
    string(REPLACE "<html>" "<html dir=\"rtl\">" text "${text}")
    file(WRITE "${DST}/${f}" "${text}")
  else()
    file(COPY "${SRC}/${f}" DESTINATION "${DST}")
  endif()
endforeach()
