pkg_check_modules(BENCH_KWF2_SAVE_PNG REQUIRED IMPORTED_TARGET libpng)
slw_add_benchmark(bench_kwf2_save
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/kwf2_save.cpp
    LIBS slw_formats_kwf2 slw_engine_services PkgConfig::BENCH_KWF2_SAVE_PNG)
