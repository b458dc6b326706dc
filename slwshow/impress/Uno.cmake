# The LibreOffice UNO SDK (Debian's libreoffice-dev): the URE headers and libraries, and the C++ headers of the
# office API types we use, generated at build time by cppumaker from the installed type libraries.
set(SLW_LIBREOFFICE_DIR /usr/lib/libreoffice CACHE PATH "LibreOffice installation (program/ and sdk/)")
find_program(SLW_CPPUMAKER cppumaker PATHS ${SLW_LIBREOFFICE_DIR}/sdk/bin NO_DEFAULT_PATH)
find_path(SLW_URE_INCLUDE_DIR sal/config.h PATHS /usr/include/libreoffice ${SLW_LIBREOFFICE_DIR}/sdk/include)
find_file(SLW_URE_TYPES types.rdb PATHS ${SLW_LIBREOFFICE_DIR}/program NO_DEFAULT_PATH)
find_file(SLW_OFFICE_TYPES offapi.rdb PATHS ${SLW_LIBREOFFICE_DIR}/program/types NO_DEFAULT_PATH)
find_file(SLW_URE_UNORC unorc PATHS ${SLW_LIBREOFFICE_DIR}/program NO_DEFAULT_PATH)
set(_slw_ure_libs)
foreach(_lib uno_cppu uno_cppuhelpergcc3 uno_sal uno_salhelpergcc3)
    find_library(SLW_LIB_${_lib} ${_lib} PATHS ${SLW_LIBREOFFICE_DIR}/sdk/lib NO_DEFAULT_PATH)
    list(APPEND _slw_ure_libs ${SLW_LIB_${_lib}})
endforeach()
foreach(_v SLW_CPPUMAKER SLW_URE_INCLUDE_DIR SLW_URE_TYPES SLW_OFFICE_TYPES SLW_URE_UNORC SLW_LIB_uno_cppu
        SLW_LIB_uno_cppuhelpergcc3 SLW_LIB_uno_sal SLW_LIB_uno_salhelpergcc3)
    if(NOT ${_v})
        message(FATAL_ERROR "The LibreOffice UNO SDK is missing (${_v}); run scripts/install-deps.sh "
            "(libreoffice-dev, libreoffice-impress).")
    endif()
endforeach()

set(_slw_uno_types
    com.sun.star.awt.Point
    com.sun.star.awt.Size
    com.sun.star.beans.XPropertySet
    com.sun.star.drawing.XDrawPage
    com.sun.star.drawing.XShape
    com.sun.star.drawing.XShapes
    com.sun.star.text.XTextRange
    com.sun.star.beans.NamedValue
    com.sun.star.beans.PropertyValue
    com.sun.star.bridge.BridgeFactory
    com.sun.star.configuration.theDefaultProvider
    com.sun.star.connection.Connector
    com.sun.star.container.XEnumerationAccess
    com.sun.star.container.XNameAccess
    com.sun.star.drawing.XDrawPages
    com.sun.star.drawing.XDrawPagesSupplier
    com.sun.star.frame.Desktop
    com.sun.star.frame.XComponentLoader
    com.sun.star.lang.XComponent
    com.sun.star.lang.XMultiServiceFactory
    com.sun.star.presentation.XPresentation2
    com.sun.star.presentation.XPresentationSupplier
    com.sun.star.presentation.XSlideShowController
    com.sun.star.uno.DeploymentException
    com.sun.star.uno.XComponentContext
    com.sun.star.util.XCloseable)
set(_slw_uno_out ${CMAKE_BINARY_DIR}/generated/uno)
set(_slw_uno_args)
foreach(_t IN LISTS _slw_uno_types)
    list(APPEND _slw_uno_args -T${_t})
endforeach()
add_custom_command(OUTPUT ${_slw_uno_out}/stamp
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${_slw_uno_out}/include
    COMMAND ${SLW_CPPUMAKER} -O ${_slw_uno_out}/include ${_slw_uno_args} ${SLW_URE_TYPES} ${SLW_OFFICE_TYPES}
    COMMAND ${CMAKE_COMMAND} -E touch ${_slw_uno_out}/stamp
    DEPENDS ${SLW_URE_TYPES} ${SLW_OFFICE_TYPES} ${CMAKE_CURRENT_LIST_FILE}
    COMMENT "Generating the C++ headers of the LibreOffice API types")
add_custom_target(slw_uno_headers DEPENDS ${_slw_uno_out}/stamp)

# Interface library: what a source file that speaks UNO needs.
add_library(slw_uno INTERFACE)
add_dependencies(slw_uno slw_uno_headers)
target_include_directories(slw_uno SYSTEM INTERFACE ${_slw_uno_out}/include ${SLW_URE_INCLUDE_DIR})
target_compile_definitions(slw_uno INTERFACE UNX GCC LINUX CPPU_ENV=gcc3
    SLW_URE_UNORC="file://${SLW_URE_UNORC}" SLW_OFFICE_TYPES="file://${SLW_OFFICE_TYPES}" SLW_SOFFICE_BIN="${SLW_LIBREOFFICE_DIR}/program/soffice.bin")
# Calls through the bridge's proxies have vtables the sanitizer's type check does not know.
target_compile_options(slw_uno INTERFACE $<$<BOOL:${SLW_SANITIZE}>:-fno-sanitize=vptr>)
target_link_libraries(slw_uno INTERFACE ${_slw_ure_libs})
# The URE libraries load their own companions (the registry library) from LibreOffice's program folder, which is
# found only when they are loaded from there.
target_link_options(slw_uno INTERFACE "LINKER:-rpath,${SLW_LIBREOFFICE_DIR}/program")
