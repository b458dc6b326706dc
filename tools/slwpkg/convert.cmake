# Converts a legacy .kwf package to .slw with slwpkg and checks that loading the result gives the document a
# direct load of the .kwf gives.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/pkg)
file(WRITE ${WORK}/pkg/page001.svg
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"1280pt\" "
    "height=\"800pt\" viewBox=\"0 0 1280 800\" version=\"1.1\">\n<defs>\n"
    "<image id=\"image6\" width=\"200\" height=\"100\" xlink:href=\"photo.png\"/>\n"
    "<pattern id=\"pattern0\" patternTransform=\"matrix(1,0,0,1,50,60)\"><use xlink:href=\"#image6\"/></pattern>\n"
    "</defs>\n<g id=\"surface1\">\n"
    "<path style=\"fill:none;stroke-width:2;stroke:rgb(0%,0%,100%);stroke-opacity:1;\" d=\"M 10 20 L 30 40 \"/>\n"
    "<path style=\" stroke:none;fill-rule:nonzero;fill:rgb(100%,0%,0%);fill-opacity:1;\" "
    "d=\"M 10 10 L 110 10 L 110 110 L 10 110 Z M 10 10 \"/>\n"
    "<path style=\"fill-rule:nonzero;fill:url(#pattern0);\" d=\"M 50 60 L 250 60 L 250 160 L 50 160 Z\"/>\n"
    "</g>\n</svg>\n")
file(WRITE ${WORK}/pkg/photo.png "picture bytes")
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${WORK}/page.kwf --format=zip page001.svg photo.png
    WORKING_DIRECTORY ${WORK}/pkg RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "packing failed: ${rc}")
endif()

execute_process(COMMAND ${SLWPKG} load ${WORK}/page.kwf ${WORK}/direct RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "direct load failed: ${rc}")
endif()
execute_process(COMMAND ${SLWPKG} convert ${WORK}/page.kwf ${WORK}/page.slw RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "convert failed: ${rc}")
endif()
execute_process(COMMAND ${SLWPKG} load ${WORK}/page.slw ${WORK}/converted RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "load of the converted package failed: ${rc}")
endif()

file(READ ${WORK}/direct/content.xml direct)
file(READ ${WORK}/converted/content.xml converted)
if(NOT direct STREQUAL converted)
    message(FATAL_ERROR "content.xml differs:\n${direct}\n${converted}")
endif()
file(READ ${WORK}/converted/images/photo.png photo)
if(NOT photo STREQUAL "picture bytes")
    message(FATAL_ERROR "the picture was not carried over")
endif()

# .kwf is read only.
execute_process(COMMAND ${SLWPKG} convert ${WORK}/page.slw ${WORK}/back.kwf RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
if(rc EQUAL 0 OR EXISTS ${WORK}/back.kwf)
    message(FATAL_ERROR "a .kwf package was written")
endif()
file(REMOVE_RECURSE ${WORK})
