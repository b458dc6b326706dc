# The native document XML: the content file's frame and its primitives, the object, page and background elements.
add_library(slw_document_docxml STATIC
    ${CMAKE_CURRENT_LIST_DIR}/SLWContentXml.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PageBackground.cpp)
target_link_libraries(slw_document_docxml PUBLIC slw_platform_base slw_xml slw_codec slw_services_imaging slw_gdi)
target_link_libraries(slw_document INTERFACE slw_document_docxml)
