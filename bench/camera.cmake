slw_add_benchmark(bench_camera
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/camera.cpp
    LIBS slw_camera slw_media_testing slw_orbiscale)
