# The SNMP sessions speak through the SNMP library's codec; the wrapper reads the device list's
# selection and addresses and the OEM description.
target_link_libraries(deviceio PUBLIC qvrsnmp devicelist qvrshell QVR.OEMFramework)
