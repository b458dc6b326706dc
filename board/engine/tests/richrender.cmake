slw_add_test(engine_render_tests LABEL render
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/FileCreatorTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/ImageRenderTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/RichTextConversionTest.cpp
    LIBS slw_engine_render)

# Hostile picture files behind page backgrounds.
find_package(ZLIB REQUIRED)
slw_add_test(engine_render_security_tests LABEL security
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/RenderSecurityTest.cpp
    LIBS slw_engine_render ZLIB::ZLIB)
