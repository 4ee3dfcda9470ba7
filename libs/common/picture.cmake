# The picture check decodes with Qt's image readers.
find_package(Qt6 REQUIRED COMPONENTS Gui)
target_link_libraries(qvrcommon PRIVATE Qt6::Gui)
