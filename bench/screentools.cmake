pkg_check_modules(SLW_BENCH_SCREENTOOLS_CAIRO REQUIRED IMPORTED_TARGET cairo)
slw_add_benchmark(bench_screentools
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/screentools.cpp
    LIBS slw_panels slw_window PkgConfig::SLW_BENCH_SCREENTOOLS_CAIRO)
