# Settings store, recent files, command line, default save folder and the audio capture device list.
add_library(slw_services_settings STATIC
    ${CMAKE_CURRENT_LIST_DIR}/RegistryAccess.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MgrSettingData.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MgrRecentData.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MgrCommandLineInfo.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DefaultSaveFolder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AudioDevices.cpp)
target_link_libraries(slw_services_settings PUBLIC slw_registry slw_audio slw_cmdline slw_platform_base)
target_link_libraries(slw_services INTERFACE slw_services_settings)
