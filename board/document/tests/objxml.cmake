slw_add_test(document_objxml_tests LABEL docxml
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/ObjectXmlTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/PictureTextXmlTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/GroupXmlTest.cpp
    LIBS slw_document_objects)
