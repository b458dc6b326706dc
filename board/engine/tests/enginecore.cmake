slw_add_test(engine_core_tests LABEL engine
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/KEXToolsTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/ConvertHelpersTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/EngineClientTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/PipelineTest.cpp
    LIBS slw_engine_core)

slw_add_test(engine_save_security_tests LABEL security
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/SaveSecurityTest.cpp
    LIBS slw_engine_core)
