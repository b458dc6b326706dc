slw_add_test(document_pages_tests LABEL pages
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/PageTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/UndoTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/SnapshotTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/EraseTest.cpp
    LIBS slw_document_pages)

# The snapshot reader takes whatever another program put on the clipboard.
slw_add_fuzzer(fuzz_snapshot SOURCE ${CMAKE_CURRENT_LIST_DIR}/SnapshotFuzz.cpp
    COVERED slw_document_objects SEEDS ${CMAKE_CURRENT_LIST_DIR}/data/snapshot-seeds)
