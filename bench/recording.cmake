pkg_check_modules(SLW_BENCH_LIBAV REQUIRED IMPORTED_TARGET libavcodec libavformat libavutil libswscale)
slw_add_benchmark(bench_recording
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/recording.cpp
    LIBS slw_recording_filters slw_slwsource PkgConfig::SLW_BENCH_LIBAV)
