# XML document wrapper: load plus 1000 XPath lookups on a 200 KB document, next to plain libxml2.
qvr_add_benchmark(xmlparser_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/xmlparser_bench.cpp LIBS QVR.XMLParser)
