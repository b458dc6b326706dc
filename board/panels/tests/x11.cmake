# The panels on a real X display (each test process starts its own Xvfb), labelled with their area and x11.
find_package(X11 REQUIRED)
foreach(_t IN ITEMS "slw_panels_x11_tests;panels;PanelX11Test.cpp"
                    "slw_toolbox_x11_tests;toolbox;ToolBoxX11Test.cpp"
                    "slw_panels_more_x11_tests;panelsmore;OtherToolsX11Test.cpp")
    list(GET _t 0 _name)
    list(GET _t 1 _label)
    list(GET _t 2 _source)
    slw_add_test(${_name} LABEL "${_label};x11"
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/${_source}
        LIBS slw_panels_testing slw_artwork X11::X11 X11::Xtst)
    target_compile_definitions(${_name} PRIVATE SLW_RESOURCE_DIR="${SLW_RESOURCE_DIR}")
    add_dependencies(${_name} slw_png_resources)
endforeach()
