if(SLW_BENCHMARKS)
    find_package(X11 REQUIRED)
endif()
slw_add_benchmark(bench_x11
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/x11.cpp
    LIBS slw_window slw_gdi X11::X11 X11::Xext X11::Xtst)
