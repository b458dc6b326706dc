# Displays, monitors and DPI placement; the localised message box and the application helpers.
add_library(slw_services_display STATIC
    ${CMAKE_CURRENT_LIST_DIR}/AppMessageBox.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DesktopArea.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DpiPlacement.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MonitorList.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UiLanguage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WindowLangText.cpp
)
target_link_libraries(slw_services_display PUBLIC slw_services_texts slw_window slw_gdi slw_platform_base)
target_link_libraries(slw_services INTERFACE slw_services_display)
