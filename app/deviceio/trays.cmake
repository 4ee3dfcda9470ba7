# The supply links read the status-monitor document through the suite's XML document wrapper.
target_link_libraries(deviceio PUBLIC QVR.XMLParser)
