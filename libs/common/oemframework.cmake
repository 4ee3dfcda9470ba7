# The data folders take their name from the OEM description.
target_link_libraries(qvrcommon PUBLIC QVR.OEMFramework)
