slw_add_test(slw_screentools_tests LABEL screentools
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/SpotShadeTest.cpp ${CMAKE_CURRENT_LIST_DIR}/LupeViewTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/RichEditTest.cpp ${CMAKE_CURRENT_LIST_DIR}/LupeTest.cpp
    LIBS slw_panels_testing slw_artwork)
target_compile_definitions(slw_screentools_tests PRIVATE SLW_RESOURCE_DIR="${SLW_RESOURCE_DIR}"
    SLW_TEST_OUTPUT_DIR="${CMAKE_CURRENT_BINARY_DIR}")
add_dependencies(slw_screentools_tests slw_png_resources)

# The same tools on a real X display (each test process starts its own Xvfb).
find_package(X11 REQUIRED)
slw_add_test(slw_screentools_x11_tests LABEL screentools
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ScreenToolsX11Test.cpp
    LIBS slw_panels_testing slw_artwork X11::X11 X11::Xtst)
target_compile_definitions(slw_screentools_x11_tests PRIVATE SLW_RESOURCE_DIR="${SLW_RESOURCE_DIR}")
add_dependencies(slw_screentools_x11_tests slw_png_resources)
