slw_add_benchmark(bench_kwf2_load
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/kwf2.cpp
    LIBS slw_formats_kwf2 slw_engine_native slw_engine_render slw_kwfconv slw_kwf_packagebuilder)
