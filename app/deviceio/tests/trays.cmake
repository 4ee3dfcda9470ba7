# The tray, scan-status and supply-link tests read their small documents from fixtures/trays.
target_compile_definitions(deviceio_tests PRIVATE QVR_TRAY_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/fixtures/trays")
