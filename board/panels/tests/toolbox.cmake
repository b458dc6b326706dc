# Tests of the tool box, its menus and sub-panels; their pictures stay in toolbox-png/ of the build tree.
slw_add_test(slw_toolbox_tests LABEL toolbox
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ToolBoxTest.cpp ${CMAKE_CURRENT_LIST_DIR}/SubPanelTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/ToolBoxMenuTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ToolBoxSubDlgTest.cpp
    LIBS slw_panels_testing slw_artwork)
target_compile_definitions(slw_toolbox_tests PRIVATE SLW_RESOURCE_DIR="${SLW_RESOURCE_DIR}"
    SLW_PNG_OUT_DIR="${CMAKE_CURRENT_BINARY_DIR}/toolbox-png")
add_dependencies(slw_toolbox_tests slw_png_resources)
