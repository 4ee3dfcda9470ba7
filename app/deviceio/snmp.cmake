# The job-accounting question goes through the SNMP manager library.
target_link_libraries(deviceio PUBLIC qvrsnmp)
