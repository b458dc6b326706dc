# slw_add_test(<exe> LABEL <label> SOURCES <files...> LIBS <targets...> [FILTER <gtest filter>])
# One GoogleTest executable; each case becomes a CTest test carrying the label. FILTER leaves cases out of CTest
# (e.g. shared scenarios that do not apply to a second backend), so they are not reported as skipped.
function(slw_add_test name)
    cmake_parse_arguments(T "" "LABEL;FILTER" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest GTest::gtest_main Threads::Threads)
    set(_filter)
    if(T_FILTER)
        set(_filter TEST_FILTER "${T_FILTER}")
    endif()
    gtest_discover_tests(${name}
        ${_filter}
        PROPERTIES LABELS "${T_LABEL}" ENVIRONMENT "SLW_BACKEND=headless"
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

# slw_add_fuzzer(<name> SOURCE <file> COVERED <libraries...> LIBS <libraries...> SEEDS <folder>)
# A libFuzzer target (with SLW_FUZZ, clang only) over the code of the COVERED libraries, run under CTest with the
# label "fuzz" for SLW_FUZZ_SECONDS. New inputs go to a corpus in the build tree; the seeds are only read.
function(slw_add_fuzzer name)
    cmake_parse_arguments(F "" "SOURCE;SEEDS" "COVERED;LIBS" ${ARGN})
    if(NOT SLW_FUZZ)
        return()
    endif()
    foreach(_lib IN LISTS F_COVERED)
        target_compile_options(${_lib} PRIVATE -fsanitize=fuzzer-no-link)
    endforeach()
    add_executable(${name} ${F_SOURCE})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE ${F_COVERED} ${F_LIBS})
    set(_corpus ${CMAKE_CURRENT_BINARY_DIR}/${name}-corpus)
    file(MAKE_DIRECTORY ${_corpus})
    add_test(NAME ${name}
        COMMAND ${name} -max_total_time=${SLW_FUZZ_SECONDS} -timeout=10 -rss_limit_mb=2048
                -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/ ${_corpus} ${F_SEEDS})
    set_tests_properties(${name} PROPERTIES LABELS fuzz)
endfunction()
