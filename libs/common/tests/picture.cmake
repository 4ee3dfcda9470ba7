# The picture tests make their pictures with Qt.
if(TARGET qvrcommon_tests)
  find_package(Qt6 REQUIRED COMPONENTS Gui)
  target_link_libraries(qvrcommon_tests PRIVATE Qt6::Gui)
endif()
