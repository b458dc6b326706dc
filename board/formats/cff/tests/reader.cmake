slw_add_test(cff_reader_tests LABEL iwbread
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/CFFTransformsTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/CFFReaderTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/CFFLoadTest.cpp
    LIBS slw_formats_cff slw_engine_services slw_document)
