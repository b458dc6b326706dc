slw_add_benchmark(bench_media
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/media.cpp
    LIBS slw_orbiscale slw_slwsource)
