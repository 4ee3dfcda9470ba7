# The history part of the alert settings page document, 10 devices by 500 alerts, next to libxml2
# parsing and serialising the same history documents.
qvr_add_benchmark(alertsettings_page_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/alertsettings_page_bench.cpp
  LIBS qvralertsettings)
