slw_add_test(engine_native_tests LABEL slw
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/NativeModelTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/SLWPackageTest.cpp
    LIBS slw_engine_native)
slw_add_test(engine_xml_security_tests LABEL security
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/XmlSecurityTest.cpp
    LIBS slw_engine_native)

# Content files come from packages of unknown origin.
slw_add_fuzzer(fuzz_xml_file SOURCE ${CMAKE_CURRENT_LIST_DIR}/XmlFileFuzz.cpp
    COVERED slw_engine_native SEEDS ${CMAKE_CURRENT_LIST_DIR}/data/xml-seeds)
