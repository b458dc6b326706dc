slw_add_test(document_objxml_tests LABEL docxml
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/ObjectXmlTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/PictureTextXmlTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/GroupXmlTest.cpp
    LIBS slw_document_objects)

# Hostile picture files in documents: the decode budget of a document.
find_package(ZLIB REQUIRED)
slw_add_test(document_picture_budget_tests LABEL security
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/PictureBudgetTest.cpp
    LIBS slw_document_objects slw_document_pages ZLIB::ZLIB)
