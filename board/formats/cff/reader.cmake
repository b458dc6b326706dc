# The reading side: the document and page readers, the reader factory with the entries and groups, the item
# readers and the transform helpers they share.
target_sources(slw_formats_cff PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/CFFDocumentReader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CFFReaderFactory.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CFFLineReaders.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CFFLinkReaders.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CFFMediaReaders.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CFFShapeReaders.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CFFTextReaders.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CFFTransforms.cpp)
