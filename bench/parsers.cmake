pkg_check_modules(BENCH_PARSERS_PUGIXML REQUIRED IMPORTED_TARGET pugixml)
slw_add_benchmark(bench_parsers
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/parsers.cpp
    LIBS slw_richtext slw_xml PkgConfig::BENCH_PARSERS_PUGIXML)
