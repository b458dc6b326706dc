# The files of the program folder that no program target makes: the privacy statements, the licence texts and the
# help pages, copied into the build tree's program folder and installed into the installed one. Also the desktop's
# menu entries, the file types and the icon under the prefix's share/, and bin/slwboard.
set(_slw_program_files
    board/options/Slatewise_PrivacyStatement_en.html
    board/options/Slatewise_PrivacyStatement_ja.html
    board/options/License/EN/License.txt
    resources/help/EN/index.htm)
set(_slw_program_targets
    Slatewise_PrivacyStatement_en.html
    Slatewise_PrivacyStatement_ja.html
    License/EN/License.txt
    HELP/EN/index.htm)
set(_slw_copied)
foreach(_src _dst IN ZIP_LISTS _slw_program_files _slw_program_targets)
    add_custom_command(
        OUTPUT ${SLW_PROGRAM_DIR}/${_dst}
        COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/${_src} ${SLW_PROGRAM_DIR}/${_dst}
        DEPENDS ${PROJECT_SOURCE_DIR}/${_src}
        VERBATIM)
    list(APPEND _slw_copied ${SLW_PROGRAM_DIR}/${_dst})
    get_filename_component(_dir ${_dst} DIRECTORY)
    install(FILES ${_src} DESTINATION ${SLW_INSTALL_PROGRAM_DIR}/${_dir})
endforeach()
add_custom_target(slw_program_files ALL DEPENDS ${_slw_copied})

# Paths written into the installed files follow the prefix given at install time (cmake --install --prefix).
install(CODE "
    set(_program \"\${CMAKE_INSTALL_PREFIX}/${SLW_INSTALL_PROGRAM_DIR}\")
    set(_root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
    file(MAKE_DIRECTORY \"\${_root}/bin\")
    file(RELATIVE_PATH _target \"\${CMAKE_INSTALL_PREFIX}/bin\" \"\${_program}/slwboard\")
    file(REMOVE \"\${_root}/bin/slwboard\")
    file(CREATE_LINK \"\${_target}\" \"\${_root}/bin/slwboard\" SYMBOLIC)
    set(SLWBOARD \"\${_program}/slwboard\")
    set(KWFCONVERTER \"\${_program}/Tools/kwfconverter\")
    set(SLWBMM \"\${_program}/slwbmm\")
    foreach(_entry slatewise slatewise-kwfconverter)
        configure_file(\"${PROJECT_SOURCE_DIR}/resources/desktop/\${_entry}.desktop.in\"
                       \"\${_root}/share/applications/\${_entry}.desktop\" @ONLY)
    endforeach()
    configure_file(\"${PROJECT_SOURCE_DIR}/bmm/slwbmm.service.in\" \"\${_root}/${SLW_INSTALL_PROGRAM_DIR}/slwbmm.service\"
                   @ONLY)
    message(STATUS \"Installing: \${_root}/bin/slwboard -> \${_target}\")
")
install(FILES resources/desktop/slatewise.xml DESTINATION share/mime/packages)
install(FILES ${SLW_RESOURCE_DIR}/png/128.png DESTINATION share/icons/hicolor/32x32/apps RENAME slatewise.png)
