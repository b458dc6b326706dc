slw_add_benchmark(bench_input
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/input.cpp
    LIBS slw_app slw_input)
if(TARGET bench_input)
    target_compile_definitions(bench_input PRIVATE SLW_RESOURCE_DIR="${SLW_RESOURCE_DIR}")
    add_dependencies(bench_input slw_png_resources)
endif()
