find_package(ZLIB REQUIRED)
slw_add_benchmark(bench_kwfconv
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/kwfconv.cpp
    LIBS slw_kwfconv slw_kwf_packagebuilder ZLIB::ZLIB ${CMAKE_DL_LIBS})
if(TARGET bench_kwfconv)
    # The timed zlib entry points must also take the place of zlib's own for minizip and libpng.
    set_target_properties(bench_kwfconv PROPERTIES ENABLE_EXPORTS ON)
endif()
