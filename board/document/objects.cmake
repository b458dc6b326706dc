# Drawn objects: the object classes, their geometry, snapshots, stroke smoothing and the drag classifier.
add_library(slw_document_objects STATIC
    ${CMAKE_CURRENT_LIST_DIR}/BezierSmoothing.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DragClassifier.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SLWBezierPath.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SLWCircle.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SLWGraphic.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SLWGraphicGeometry.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SLWGraphicSnapshot.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SLWGroup.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SLWImage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SLWImageData.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SLWLine.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SLWNonSupport.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SLWRectangle.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SLWText.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SLWTriangle.cpp)
target_link_libraries(slw_document_objects PUBLIC slw_platform_base slw_gdi slw_services_imaging)
target_link_libraries(slw_document INTERFACE slw_document_objects)
