slw_add_test(services_settings_tests LABEL settings
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/SettingsLoadTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/SettingsStoreTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/DefaultSaveFolderTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/RecentDataTest.cpp
    LIBS slw_services_settings)

# Large stores written once per save, not once per value.
slw_add_test(services_settings_security_tests LABEL security
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/SettingsSecurityTest.cpp
    LIBS slw_services_settings)
