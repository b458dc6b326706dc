# slwpkg: saves a data folder to a package and loads a package into a folder through the real engine client.
add_executable(slwpkg ${CMAKE_CURRENT_LIST_DIR}/slwpkg/main.cpp)
target_link_libraries(slwpkg PRIVATE slw_engine_services)

add_test(NAME slwpkg.RoundTrip
    COMMAND ${CMAKE_COMMAND} -DSLWPKG=$<TARGET_FILE:slwpkg> -DWORK=${CMAKE_CURRENT_BINARY_DIR}/slwpkg-roundtrip
            -P ${CMAKE_CURRENT_LIST_DIR}/slwpkg/roundtrip.cmake)
set_tests_properties(slwpkg.RoundTrip PROPERTIES LABELS slw)

add_test(NAME slwpkg.ConvertKwf
    COMMAND ${CMAKE_COMMAND} -DSLWPKG=$<TARGET_FILE:slwpkg> -DWORK=${CMAKE_CURRENT_BINARY_DIR}/slwpkg-convert
            -P ${CMAKE_CURRENT_LIST_DIR}/slwpkg/convert.cmake)
set_tests_properties(slwpkg.ConvertKwf PROPERTIES LABELS kwf)

add_test(NAME slwpkg.ConvertToIwb
    COMMAND ${CMAKE_COMMAND} -DSLWPKG=$<TARGET_FILE:slwpkg> -DWORK=${CMAKE_CURRENT_BINARY_DIR}/slwpkg-convert-iwb
            -P ${CMAKE_CURRENT_LIST_DIR}/slwpkg/convert-iwb.cmake)
set_tests_properties(slwpkg.ConvertToIwb PROPERTIES LABELS iwbwrite)

add_test(NAME slwpkg.ConvertKwf2
    COMMAND ${CMAKE_COMMAND} -DSLWPKG=$<TARGET_FILE:slwpkg> -DWORK=${CMAKE_CURRENT_BINARY_DIR}/slwpkg-convert-kwf2
            -P ${CMAKE_CURRENT_LIST_DIR}/slwpkg/convert-kwf2.cmake)
set_tests_properties(slwpkg.ConvertKwf2 PROPERTIES LABELS kwf2read)

add_test(NAME slwpkg.SaveKwf2
    COMMAND ${CMAKE_COMMAND} -DSLWPKG=$<TARGET_FILE:slwpkg> -DWORK=${CMAKE_CURRENT_BINARY_DIR}/slwpkg-save-kwf2
            -P ${CMAKE_CURRENT_LIST_DIR}/slwpkg/save-kwf2.cmake)
set_tests_properties(slwpkg.SaveKwf2 PROPERTIES LABELS kwf2write)

add_test(NAME slwpkg.HostilePackages
    COMMAND ${CMAKE_COMMAND} -DSLWPKG=$<TARGET_FILE:slwpkg> -DWORK=${CMAKE_CURRENT_BINARY_DIR}/slwpkg-hostile
            -P ${CMAKE_CURRENT_LIST_DIR}/slwpkg/hostile.cmake)
set_tests_properties(slwpkg.HostilePackages PROPERTIES LABELS security TIMEOUT 60)
