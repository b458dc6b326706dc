# Rendering and rich-text services of the platform services, and the deferred file creators.
add_library(slw_engine_render STATIC
    ${CMAKE_CURRENT_LIST_DIR}/FileCreator.cpp
    ${CMAKE_CURRENT_LIST_DIR}/KEXImageRender.cpp
    ${CMAKE_CURRENT_LIST_DIR}/KEXToolsWin.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FileCreators.cpp
    ${CMAKE_CURRENT_LIST_DIR}/KEXRichText.cpp)
target_link_libraries(slw_engine_render PUBLIC slw_engine_core slw_gdi slw_richtext slw_codec slw_platform_base)
target_link_libraries(slw_engine INTERFACE slw_engine_render)
