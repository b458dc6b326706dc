# slw_add_test(<exe> LABEL <label> SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable; each case becomes a CTest test carrying the label.
function(slw_add_test name)
    cmake_parse_arguments(T "" "LABEL" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest GTest::gtest_main Threads::Threads)
    gtest_discover_tests(${name}
        PROPERTIES LABELS "${T_LABEL}"
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 120)
endfunction()

# slw_add_benchmark(<exe> SOURCES <files...> LIBS <targets...>): built, never run by CTest.
function(slw_add_benchmark name)
    cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
    if(NOT SLW_BENCHMARKS)
        return()
    endif()
    find_package(benchmark REQUIRED)
    add_executable(${name} ${B_SOURCES})
    target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads)
endfunction()

# Includes every *.cmake fragment of a folder, so several areas can share one module folder.
macro(slw_include_fragments dir)
    file(GLOB _slw_frags CONFIGURE_DEPENDS ${dir}/*.cmake)
    list(SORT _slw_frags)
    foreach(_slw_f IN LISTS _slw_frags)
        include(${_slw_f})
    endforeach()
endmacro()
