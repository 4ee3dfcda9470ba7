# The control kits the main application's panes are built from (a toolbar over a record array, a
# picture button, a framed strip, the toolbar visual managers): Qt widgets, kept out of `plat`.
find_package(Qt6 REQUIRED COMPONENTS Widgets)
file(GLOB PLATKIT_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/kit/src/*.cpp)
add_library(platkit STATIC ${PLATKIT_SOURCES})
target_include_directories(platkit PUBLIC ${CMAKE_CURRENT_LIST_DIR}/kit/include)
target_link_libraries(platkit PUBLIC plat Qt6::Widgets)
