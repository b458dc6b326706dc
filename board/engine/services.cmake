# Start-up wiring of the engine to the program's own services.
add_library(slw_engine_services STATIC ${CMAKE_CURRENT_LIST_DIR}/KEXProgramServices.cpp)
target_link_libraries(slw_engine_services PUBLIC slw_engine_render slw_engine_native slw_document_docxml slw_formats_kwf
    slw_formats_kwf2 slw_formats_cff)
target_link_libraries(slw_engine INTERFACE slw_engine_services)
