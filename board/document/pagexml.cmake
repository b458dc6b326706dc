# The page element of the native document XML and whole-document save and load.
target_sources(slw_document_pages PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/SLWPageBackground.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SLWPageXml.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DocumentXml.cpp)
target_link_libraries(slw_document_pages PUBLIC slw_document_docxml)
