# Language texts, the built-in English table, file types and the small system helpers.
add_library(slw_services_texts STATIC
    ${CMAKE_CURRENT_LIST_DIR}/BuiltInTexts.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FileDialogFilter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FontList.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LanguageFileWriter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MediaPlayerVersion.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MgrLanguage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/NumberedFileName.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ObjectClipboardFormat.cpp
)
target_link_libraries(slw_services_texts PUBLIC slw_system slw_gdi slw_platform_base)
target_link_libraries(slw_services INTERFACE slw_services_texts)

# The English language file is made from the built-in table at build time and shipped beside the program's other
# language files: the program reads <its folder>/languages/language<code>.ini.
set(SLW_LANGUAGE_DIR ${CMAKE_BINARY_DIR}/languages CACHE PATH "Folder of the language files in the build tree")

add_executable(slw_make_language_file ${CMAKE_CURRENT_LIST_DIR}/MakeLanguageFile.cpp)
target_link_libraries(slw_make_language_file PRIVATE slw_services_texts)

add_custom_command(
    OUTPUT ${SLW_LANGUAGE_DIR}/languageEN.ini
    COMMAND slw_make_language_file ${SLW_LANGUAGE_DIR}/languageEN.ini
    DEPENDS slw_make_language_file
    COMMENT "Writing the English language file from the built-in texts"
    VERBATIM)
add_custom_target(slw_language_files ALL DEPENDS ${SLW_LANGUAGE_DIR}/languageEN.ini)
install(FILES ${SLW_LANGUAGE_DIR}/languageEN.ini DESTINATION ${SLW_INSTALL_PROGRAM_DIR}/languages)
