# The alert program's status-monitor document: GetStatusString, which loads the document on every
# call, next to libxml2 loading the same document and selecting its Status node once a call.
if(TARGET alertcore)
  qvr_add_benchmark(alert_sm_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/alert_sm_bench.cpp LIBS alertcore plat)
  if(TARGET alert_sm_bench)
    target_compile_definitions(alert_sm_bench PRIVATE
      QVR_DEVSIM_SM_XML="${PROJECT_SOURCE_DIR}/testing/devsim/fixtures/sm.xml")
  endif()
endif()
