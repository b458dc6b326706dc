# Screen tools: the spotlight and shade overlay, the magnifiers' view geometry.
target_sources(slw_panels PRIVATE ${CMAKE_CURRENT_LIST_DIR}/DlgSpotShade.cpp ${CMAKE_CURRENT_LIST_DIR}/LupeView.cpp)
target_sources(slw_panels_testing PRIVATE ${CMAKE_CURRENT_LIST_DIR}/testing/ScreenToolsFakes.cpp)
