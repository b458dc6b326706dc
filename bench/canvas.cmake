pkg_check_modules(SLW_BENCH_CANVAS_CAIRO REQUIRED IMPORTED_TARGET cairo)
slw_add_benchmark(bench_canvas
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/canvas.cpp
    LIBS slw_canvas slw_panels_testing PkgConfig::SLW_BENCH_CANVAS_CAIRO)
