slw_add_test(document_pagexml_tests LABEL docxml
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/PageBackgroundXmlTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/DocumentXmlTest.cpp
    LIBS slw_document_pages slw_document_docxml)
