slw_add_benchmark(bench_documents
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/documents.cpp
    LIBS slw_app slw_zip)
if(TARGET bench_documents)
    target_compile_definitions(bench_documents PRIVATE SLW_RESOURCE_DIR="${SLW_RESOURCE_DIR}")
    add_dependencies(bench_documents slw_png_resources)
endif()
