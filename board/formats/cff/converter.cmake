# The package converter: container, pipeline steps, the package document file, the factories' seams.
target_sources(slw_formats_cff PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/CFFConverter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CFFPackageXml.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CFFReaderFactoryHook.cpp)
