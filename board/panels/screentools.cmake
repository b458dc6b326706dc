# Screen tools: the spotlight and shade overlay, the magnifiers and the rich edit control of the text tool.
target_sources(slw_panels PRIVATE ${CMAKE_CURRENT_LIST_DIR}/DlgSpotShade.cpp ${CMAKE_CURRENT_LIST_DIR}/LupeView.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CustomRichEditCtrl.cpp ${CMAKE_CURRENT_LIST_DIR}/DlgLupe.cpp)
target_sources(slw_panels_testing PRIVATE ${CMAKE_CURRENT_LIST_DIR}/testing/ScreenToolsFakes.cpp)
