slw_add_benchmark(bench_smoothing
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/smoothing.cpp
    LIBS slw_document_objects)
