# Screen tools: the spotlight and shade overlay.
target_sources(slw_panels PRIVATE ${CMAKE_CURRENT_LIST_DIR}/DlgSpotShade.cpp)
target_sources(slw_panels_testing PRIVATE ${CMAKE_CURRENT_LIST_DIR}/testing/ScreenToolsFakes.cpp)
