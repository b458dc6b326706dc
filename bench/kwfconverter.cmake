slw_add_benchmark(bench_kwfconverter
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/kwfconverter.cpp
    LIBS slw_kwfconverter_worker slw_kwf_packagebuilder)
if(TARGET bench_kwfconverter)
    target_compile_definitions(bench_kwfconverter PRIVATE KWFCONV_PROGRAM="$<TARGET_FILE:kwfconv>")
    add_dependencies(bench_kwfconverter kwfconv)
endif()
