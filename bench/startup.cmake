if(SLW_BENCHMARKS)
    find_package(X11 REQUIRED)
endif()
slw_add_benchmark(bench_startup
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/startup.cpp
    LIBS slw_services_settings X11::X11)
if(TARGET bench_startup)
    target_compile_definitions(bench_startup PRIVATE SLWBOARD_PROGRAM="$<TARGET_FILE:slwboard>")
    add_dependencies(bench_startup slwboard)
endif()
