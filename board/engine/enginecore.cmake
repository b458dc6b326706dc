# Engine core: platform services interface, conversion helpers, the engine and its client, the converter base.
find_package(Boost 1.74 REQUIRED COMPONENTS thread filesystem log)

add_library(slw_engine_core STATIC
    ${CMAKE_CURRENT_LIST_DIR}/KEXTools.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ConvertHelpers.cpp
    ${CMAKE_CURRENT_LIST_DIR}/NamedEvent.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BaseConverter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/KEXEngine.cpp
    ${CMAKE_CURRENT_LIST_DIR}/KEXEngineClient.cpp)
# The client takes the OS description and the date text from the document model.
target_link_libraries(slw_engine_core PUBLIC slw_zip slw_platform_base slw_document_docxml Boost::thread Boost::filesystem Boost::log
    Threads::Threads)
target_link_libraries(slw_engine INTERFACE slw_engine_core)
