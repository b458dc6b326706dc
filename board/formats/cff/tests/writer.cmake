slw_add_test(cff_writer_tests LABEL iwbwrite
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/CFFWriterHelpersTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/CFFWritersTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/CFFPackageXmlTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/CFFPackageWriteTest.cpp
    LIBS slw_formats_cff slw_engine_services)

slw_add_test(cff_writer_items_tests LABEL iwbwriteitems
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/CFFShapeWritersTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/CFFPackageItemsTest.cpp
    LIBS slw_formats_cff slw_engine_services slw_document_pages)

slw_add_test(cff_writer_security_tests LABEL security
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/CFFWritersSecurityTest.cpp
    LIBS slw_formats_cff slw_engine_services)
