# Converts a .kwf2 package to .slw with slwpkg and checks that loading the result gives the document a direct
# load of the .kwf2 gives; then converts the .slw back to .kwf2.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/pkg)
file(WRITE ${WORK}/pkg/page_001.svg
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"1280pt\" "
    "height=\"720pt\" viewBox=\"0 0 1280 720\" version=\"1.2\">"
    "<image id=\"item00001\" x=\"50\" y=\"60\" width=\"200\" height=\"100\" xlink:href=\"photo.png\" "
    "transform=\"matrix(1,0,0,1,0,0)\"/>"
    "<line id=\"item00002\" stroke=\"rgb(0%,0%,100%)\" stroke-width=\"2\" x1=\"10\" y1=\"20\" x2=\"30\" y2=\"40\" "
    "transform=\"matrix(1,0,0,1,0,0)\"/>"
    "<ellipse id=\"item00003\" fill=\"none\" stroke=\"rgb(100%,0%,0%)\" stroke-width=\"3\" cx=\"100\" cy=\"50\" "
    "rx=\"20\" ry=\"10\" transform=\"matrix(1,0,0,1,0,0)\"/></svg>")
file(WRITE ${WORK}/pkg/photo.png "picture bytes")
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${WORK}/page.kwf2 --format=zip page_001.svg photo.png
    WORKING_DIRECTORY ${WORK}/pkg RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "packing failed: ${rc}")
endif()

execute_process(COMMAND ${SLWPKG} load ${WORK}/page.kwf2 ${WORK}/direct RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "direct load failed: ${rc}")
endif()
execute_process(COMMAND ${SLWPKG} convert ${WORK}/page.kwf2 ${WORK}/page.slw RESULT_VARIABLE rc)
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
foreach(kind slw:image slw:line slw:ellipse)
    string(FIND "${direct}" "<${kind} " at)
    if(at EQUAL -1)
        message(FATAL_ERROR "no ${kind} in:\n${direct}")
    endif()
endforeach()
file(READ ${WORK}/converted/images/photo.png photo)
if(NOT photo STREQUAL "picture bytes")
    message(FATAL_ERROR "the picture was not carried over")
endif()

# And back: the .slw saved as .kwf2 loads with the same shapes. "picture bytes" is no PNG, so the picture stays out.
execute_process(COMMAND ${SLWPKG} convert ${WORK}/page.slw ${WORK}/back.kwf2 RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT EXISTS ${WORK}/back.kwf2)
    message(FATAL_ERROR "saving as .kwf2 failed: ${rc}")
endif()
execute_process(COMMAND ${SLWPKG} load ${WORK}/back.kwf2 ${WORK}/back RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "load of the saved .kwf2 failed: ${rc}")
endif()
file(READ ${WORK}/back/content.xml back)
foreach(kind slw:line slw:ellipse)
    string(FIND "${back}" "<${kind} " at)
    if(at EQUAL -1)
        message(FATAL_ERROR "no ${kind} in:\n${back}")
    endif()
endforeach()
string(FIND "${back}" "<slw:image " at)
if(NOT at EQUAL -1)
    message(FATAL_ERROR "a picture that is no PNG was saved:\n${back}")
endif()
file(REMOVE_RECURSE ${WORK})
