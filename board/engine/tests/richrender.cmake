slw_add_test(engine_render_tests LABEL render
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/FileCreatorTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/ImageRenderTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/RichTextConversionTest.cpp
    LIBS slw_engine_render)
