find_package(ZLIB REQUIRED)
slw_add_benchmark(bench_zip
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/zip.cpp
    LIBS slw_zip ZLIB::ZLIB)
