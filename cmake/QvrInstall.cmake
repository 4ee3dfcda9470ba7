# qvr_install_configured(<template.in> <destination> [PROGRAMS <VAR>=<path below the prefix>...])
# Installs the template with each @VAR@ set to its path under the prefix the install is given
# (cmake --install --prefix), not the one of the configuration. It is written into the destination
# itself, so installs into different folders may run at once.
function(qvr_install_configured template destination)
  cmake_parse_arguments(C "" "" "PROGRAMS" ${ARGN})
  get_filename_component(name ${template} NAME_WLE)
  set(code "")
  foreach(pair ${C_PROGRAMS})
    string(REPLACE "=" ";" kv ${pair})
    list(GET kv 0 var)
    list(GET kv 1 path)
    string(APPEND code "set(${var} \"\${CMAKE_INSTALL_PREFIX}/${path}\")\n")
  endforeach()
  string(APPEND code "set(out \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}/${name}\")\n"
    "message(STATUS \"Installing: \${out}\")\n"
    "configure_file(\"${CMAKE_CURRENT_SOURCE_DIR}/${template}\" \"\${out}\" @ONLY)\n")
  install(CODE "${code}")
endfunction()
