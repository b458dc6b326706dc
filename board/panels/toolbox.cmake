# The tool box, its menus and sub-panels.
target_sources(slw_panels PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/DeviceInfo.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DlgToolBoxSubPanelEraser.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DlgToolBoxSubPanelFormatting.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DlgToolBoxSubPanelPenSettings.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SubPanelButtons.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ToolBox.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ToolBoxMenu.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ToolBoxSubButton.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ToolBoxSubDlg.cpp)
target_link_libraries(slw_panels PUBLIC slw_services_settings)
