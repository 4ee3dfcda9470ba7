# The COM error exception is shared with the XML document wrapper library.
target_link_libraries(qvrcommon PUBLIC QVR.XMLParser)
