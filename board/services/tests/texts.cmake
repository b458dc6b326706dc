slw_add_test(services_texts_tests LABEL texts
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/BuiltInTextsTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/MgrLanguageTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/FileDialogFilterTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/FontListTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/SystemHelpersTest.cpp
    LIBS slw_services_texts)
# The tests run from the folder the language files are built into, as the program does: its languages folder is
# the one the build writes.
get_filename_component(_slw_texts_program_dir ${SLW_LANGUAGE_DIR} DIRECTORY)
set_target_properties(services_texts_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${_slw_texts_program_dir})
target_compile_definitions(services_texts_tests PRIVATE SLW_LANGUAGE_DIR="${SLW_LANGUAGE_DIR}")
add_dependencies(services_texts_tests slw_language_files)
