# The framework layer under the device classes, free of the UI manager's services: addresses, the
# SNMP session and its types, the USB device object and printer port, the device-manager library,
# the power-save library, the stored SNMP community and the configuration document's upload form.
# The configuration server and the device I/O library link it on their own.
add_library(deviceio_base STATIC
  ${CMAKE_CURRENT_LIST_DIR}/base/SSNMP.cpp ${CMAKE_CURRENT_LIST_DIR}/base/SSNMPOid.cpp
  ${CMAKE_CURRENT_LIST_DIR}/base/SSNMPValue.cpp ${CMAKE_CURRENT_LIST_DIR}/base/SSNMPOidValue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/base/SIPAddress.cpp ${CMAKE_CURRENT_LIST_DIR}/base/SSNMPSession.cpp
  ${CMAKE_CURRENT_LIST_DIR}/base/SDevice.cpp ${CMAKE_CURRENT_LIST_DIR}/base/SDMDeviceInfo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/base/DeviceManagerLibrary.cpp ${CMAKE_CURRENT_LIST_DIR}/base/PwrnapLibrary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/base/SnmpCommunityStore.cpp ${CMAKE_CURRENT_LIST_DIR}/base/ConfigDocumentForm.cpp
  ${CMAKE_CURRENT_LIST_DIR}/base/UsbPrintPort.cpp ${CMAKE_CURRENT_LIST_DIR}/base/UsbDeviceReplies.cpp)
target_include_directories(deviceio_base PUBLIC ${CMAKE_CURRENT_LIST_DIR}/include)
target_link_libraries(deviceio_base PUBLIC plat qvrsnmp qvrcommon qvrdevicedata QVR.OEMFramework ${CMAKE_DL_LIBS})
target_link_libraries(deviceio PUBLIC deviceio_base)
