slw_add_test(services_display_tests LABEL windowing
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/AppMessageBoxTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/DesktopAreaTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/DpiPlacementTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/WindowLangTextTest.cpp
    LIBS slw_services_display)
