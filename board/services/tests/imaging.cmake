slw_add_test(services_imaging_tests LABEL imaging
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/DIBTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/ImageFilesTest.cpp
    LIBS slw_services_imaging)
