slw_add_test(cff_item_tests LABEL iwbreaditems
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/CFFShapeReadersTest.cpp ${CMAKE_CURRENT_LIST_DIR}/CFFTextReadersTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/CFFRoundTripTest.cpp
    LIBS slw_formats_cff slw_engine_services slw_document slw_document_pages)
