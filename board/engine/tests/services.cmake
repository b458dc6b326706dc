slw_add_test(engine_services_tests LABEL render
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ProgramServicesTest.cpp
    LIBS slw_engine_services)
