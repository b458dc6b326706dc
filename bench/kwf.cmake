slw_add_benchmark(bench_kwf
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/kwf.cpp
    LIBS slw_formats_kwf slw_engine_native slw_engine_render slw_kwf_packagebuilder)
