pkg_check_modules(BENCH_PUGIXML REQUIRED IMPORTED_TARGET pugixml)
slw_add_benchmark(bench_docxml SOURCES ${CMAKE_CURRENT_LIST_DIR}/docxml.cpp
    LIBS slw_document_pages slw_document_objects slw_document_docxml PkgConfig::BENCH_PUGIXML)
