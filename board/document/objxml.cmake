# Object elements of the native document XML: the element frame and attribute groups, and every kind's reader and
# writer.
target_sources(slw_document_objects PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/SLWGraphicXml.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SLWGroupXml.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SLWImageXml.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SLWShapeXml.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SLWTextXml.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SLWXmlUtil.cpp)
target_link_libraries(slw_document_objects PUBLIC slw_document_docxml)
