slw_add_test(document_pages_tests LABEL pages
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/PageTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/UndoTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/SnapshotTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/EraseTest.cpp
    LIBS slw_document_pages)

# libFuzzer target for the snapshot reader. Needs clang for the whole build, e.g.
#   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DSLW_FUZZ=ON -DSLW_SANITIZE=ON
#   ninja -C build-fuzz fuzz_snapshot && ctest --test-dir build-fuzz -L fuzz
option(SLW_FUZZ "Build the libFuzzer targets (clang only)" OFF)
if(SLW_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "SLW_FUZZ needs clang (CXX=clang++)")
    endif()
    # Coverage for the code under test, so the fuzzer sees which bytes matter.
    target_compile_options(slw_document_objects PRIVATE -fsanitize=fuzzer-no-link)
    add_executable(fuzz_snapshot ${CMAKE_CURRENT_LIST_DIR}/SnapshotFuzz.cpp)
    target_compile_options(fuzz_snapshot PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_snapshot PRIVATE -fsanitize=fuzzer)
    target_link_libraries(fuzz_snapshot PRIVATE slw_document_objects)
    set(SLW_FUZZ_SECONDS 60 CACHE STRING "How long the fuzz test runs under CTest")
    # New inputs go to the first folder (in the build tree); the seeds in the source tree are only read.
    set(_corpus ${CMAKE_CURRENT_BINARY_DIR}/fuzz-snapshot-corpus)
    file(MAKE_DIRECTORY ${_corpus})
    add_test(NAME fuzz_snapshot
        COMMAND fuzz_snapshot -max_total_time=${SLW_FUZZ_SECONDS} -timeout=10 -rss_limit_mb=2048
                -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/ ${_corpus} ${CMAKE_CURRENT_LIST_DIR}/data/snapshot-seeds)
    set_tests_properties(fuzz_snapshot PROPERTIES LABELS fuzz)
endif()
