slw_add_test(document_objects_tests LABEL objects
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/ObjectBaseTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/GeometryTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/GroupTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/SmoothingTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/PictureTextTest.cpp
    LIBS slw_document_objects slw_document_pages)
