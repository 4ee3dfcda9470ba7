# 200 synchronous steps through each image-engine front end (PictorBroker, ZeloPicEngine) next to
# the same scripts written straight to one Pictor over a pipe and read to their marker.
if(TARGET PictorBroker AND TARGET ZeloPicEngine)
  qvr_add_benchmark(image_engine_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/image_engine_bench.cpp
    LIBS pictorbroker_iface zelopicengine_iface plat)
  if(TARGET image_engine_bench)
    add_dependencies(image_engine_bench PictorBroker ZeloPicEngine Pictor)
    target_compile_definitions(image_engine_bench PRIVATE QVR_PICTORBROKER="$<TARGET_FILE:PictorBroker>"
      QVR_ZELOPICENGINE="$<TARGET_FILE:ZeloPicEngine>" QVR_PICTOR="$<TARGET_FILE:Pictor>")
  endif()
endif()
