# Saves as .kwf2 with slwpkg convert: a legacy .kwf package and a native .slw package become .kwf2 packages that
# load with their shapes; .kwf itself is never written.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/pkg)
file(WRITE ${WORK}/pkg/page001.svg
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"1280pt\" "
    "height=\"800pt\" viewBox=\"0 0 1280 800\" version=\"1.1\">\n<defs>\n</defs>\n<g id=\"surface1\">\n"
    "<path style=\"fill:none;stroke-width:2;stroke:rgb(0%,0%,100%);stroke-opacity:1;\" d=\"M 10 20 L 30 40 \"/>\n"
    "<path style=\" stroke:none;fill-rule:nonzero;fill:rgb(100%,0%,0%);fill-opacity:1;\" "
    "d=\"M 10 10 L 110 10 L 110 110 L 10 110 Z M 10 10 \"/>\n"
    "</g>\n</svg>\n")
file(COPY ${WORK}/pkg/page001.svg DESTINATION ${WORK}/pkg2)
file(RENAME ${WORK}/pkg2/page001.svg ${WORK}/pkg2/page002.svg)
file(COPY ${WORK}/pkg2/page002.svg DESTINATION ${WORK}/pkg)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${WORK}/x.kwf --format=zip page001.svg page002.svg
    WORKING_DIRECTORY ${WORK}/pkg RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "packing failed: ${rc}")
endif()

function(expect_kwf2 package)
    execute_process(COMMAND ${SLWPKG} load ${package} ${package}.loaded RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "load of ${package} failed: ${rc}")
    endif()
    file(READ ${package}.loaded/content.xml content)
    string(REGEX MATCHALL "<slw:page " pages "${content}")
    list(LENGTH pages count)
    if(NOT count EQUAL 2)
        message(FATAL_ERROR "${count} pages in:\n${content}")
    endif()
    foreach(kind slw:polyline slw:rectangle)
        string(FIND "${content}" "<${kind} " at)
        if(at EQUAL -1)
            message(FATAL_ERROR "no ${kind} in:\n${content}")
        endif()
    endforeach()
endfunction()

execute_process(COMMAND ${SLWPKG} convert ${WORK}/x.kwf ${WORK}/x.kwf2 RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "convert x.kwf x.kwf2 failed: ${rc}")
endif()
expect_kwf2(${WORK}/x.kwf2)

execute_process(COMMAND ${SLWPKG} convert ${WORK}/x.kwf ${WORK}/doc.slw RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "convert x.kwf doc.slw failed: ${rc}")
endif()
execute_process(COMMAND ${SLWPKG} convert ${WORK}/doc.slw ${WORK}/doc.kwf2 RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "convert doc.slw doc.kwf2 failed: ${rc}")
endif()
expect_kwf2(${WORK}/doc.kwf2)

execute_process(COMMAND ${SLWPKG} convert ${WORK}/doc.slw ${WORK}/doc.kwf RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
if(rc EQUAL 0 OR EXISTS ${WORK}/doc.kwf)
    message(FATAL_ERROR "a .kwf package was written")
endif()
file(REMOVE_RECURSE ${WORK})
