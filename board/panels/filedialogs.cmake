# The set-up of the Open and Save As dialogs and the Save As hook that keeps the offered numbered name current.
target_sources(slw_panels PRIVATE ${CMAKE_CURRENT_LIST_DIR}/FileDialogHook.cpp)
