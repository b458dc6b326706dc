# Off-screen bitmaps (CDIB), picture files and PNG resources.
add_library(slw_services_imaging STATIC
    ${CMAKE_CURRENT_LIST_DIR}/DIB.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ImageFiles.cpp)
target_link_libraries(slw_services_imaging PUBLIC slw_gdi slw_platform_base)
target_link_libraries(slw_services INTERFACE slw_services_imaging)
