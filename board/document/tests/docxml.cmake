slw_add_test(document_docxml_tests LABEL docxml
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ContentXmlTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/PageBackgroundTest.cpp
    LIBS slw_document_docxml)
