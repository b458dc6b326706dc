pkg_check_modules(SLW_BENCH_CAIRO REQUIRED IMPORTED_TARGET cairo)
slw_add_benchmark(bench_imaging
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/imaging.cpp
    LIBS slw_gdi PkgConfig::SLW_BENCH_CAIRO)
