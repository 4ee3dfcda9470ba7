# The device I/O library's status-monitor document: GetStatusString, which loads the document on
# every call, next to libxml2 loading the same document and selecting its Status node once a call.
qvr_add_benchmark(deviceio_sm_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/deviceio_sm_bench.cpp LIBS qvrdevio plat)
if(TARGET deviceio_sm_bench)
  target_compile_definitions(deviceio_sm_bench PRIVATE
    QVR_DEVSIM_SM_XML="${PROJECT_SOURCE_DIR}/testing/devsim/fixtures/sm.xml")
endif()
