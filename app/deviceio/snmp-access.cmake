# The SNMP sessions speak through the SNMP library's codec; the wrapper reads the device list's
# selection through the UI manager's services, its addresses and the OEM description.
target_link_libraries(deviceio PUBLIC qvrsnmp devicelistentry qvruiface QVR.OEMFramework)
