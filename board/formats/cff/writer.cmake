# The writing side: the writer factory, the document and page writers, the item and shape writers, helpers.
target_sources(slw_formats_cff PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/CFFWriterHelpers.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CFFWriters.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CFFShapeWriters.cpp)
