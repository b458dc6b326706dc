# Native package: the conversion object model, the native readers and writers, and the .slw converter.
add_library(slw_engine_native STATIC
    ${CMAKE_CURRENT_LIST_DIR}/XMLModel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/XMLFactory.cpp
    ${CMAKE_CURRENT_LIST_DIR}/NativeReaders.cpp
    ${CMAKE_CURRENT_LIST_DIR}/NativeWriters.cpp
    ${CMAKE_CURRENT_LIST_DIR}/XmlFile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SLWConverter.cpp)
target_link_libraries(slw_engine_native PUBLIC slw_engine_core slw_zip)
target_link_libraries(slw_engine INTERFACE slw_engine_native)
