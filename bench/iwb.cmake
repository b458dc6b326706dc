slw_add_benchmark(bench_iwb SOURCES ${CMAKE_CURRENT_LIST_DIR}/iwb.cpp
    LIBS slw_formats_cff slw_engine_services slw_document_pages)
