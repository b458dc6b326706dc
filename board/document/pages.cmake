# Pages: the page and page list, undo and redo, and erasing.
add_library(slw_document_pages STATIC
    ${CMAKE_CURRENT_LIST_DIR}/EraseGeometry.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PageListUndoCanvas.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SimpleCUndoObject.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SLWPage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SLWPageErase.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SLWPageList.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SLWPageUndo.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UndoManager.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UndoObject.cpp)
target_link_libraries(slw_document_pages PUBLIC slw_document_objects slw_gdi)
target_link_libraries(slw_document INTERFACE slw_document_pages)
