# Converts a .slw package into an .iwb package with slwpkg, checks the result with unzip and xmllint, and
# converts it back.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/src/images)
file(WRITE ${WORK}/src/content.xml
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<slw version=\"1.0\" width=\"320.000000\" height=\"240.000000\" screen=\"1.000000\">"
    "<slw:page bg-color=\"#FF336699\" bg-type=\"\" bg-image=\"\"/>"
    "<slw:page bg-color=\"#FFFFFFFF\" bg-type=\"\" bg-image=\".\\images\\bg.png\"/>"
    "<slw:page bg-color=\"#FFFFFFFF\" bg-type=\"ruled-paper-white\" bg-image=\"\"/></slw>")
file(WRITE ${WORK}/src/images/bg.png "background")
file(WRITE ${WORK}/src/images/unused.png "not referenced")

execute_process(COMMAND ${SLWPKG} save ${WORK}/src ${WORK}/doc.slw RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "save failed: ${rc}")
endif()
execute_process(COMMAND ${SLWPKG} convert ${WORK}/doc.slw ${WORK}/doc.iwb --size 320x240 RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "convert failed: ${rc}")
endif()

execute_process(COMMAND unzip -Z1 ${WORK}/doc.iwb OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
string(REPLACE "\n" ";" entries "${listing}")
list(REMOVE_ITEM entries "")
list(SORT entries)
set(expected content.xml images/page1.svg_BG_Image.png images/page2.svg_BG_Image.png)
if(NOT rc EQUAL 0 OR NOT entries STREQUAL expected)
    message(FATAL_ERROR "unexpected entries: ${listing}")
endif()

execute_process(COMMAND unzip -o -q ${WORK}/doc.iwb -d ${WORK}/out RESULT_VARIABLE rc)
execute_process(COMMAND xmllint --noout ${WORK}/out/content.xml RESULT_VARIABLE lint ERROR_VARIABLE lintError)
if(NOT rc EQUAL 0 OR NOT lint EQUAL 0)
    message(FATAL_ERROR "content.xml is not well-formed: ${lintError}")
endif()
file(READ ${WORK}/out/images/page1.svg_BG_Image.png copied)
file(READ ${WORK}/out/content.xml content)
string(FIND "${content}" "<svg:rect id=\"page0.svg_BG_Rect\" x=\"0\" y=\"0\" width=\"320.000000\" height=\"240.000000\" fill=\"#336699\"/>" rect)
if(NOT copied STREQUAL "background" OR rect EQUAL -1)
    message(FATAL_ERROR "unexpected package content: ${content}")
endif()

# And back: the package opens again as a native package with every page.
execute_process(COMMAND ${SLWPKG} convert ${WORK}/doc.iwb ${WORK}/back.slw --size 320x240 RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "convert back failed: ${rc}")
endif()
execute_process(COMMAND unzip -o -q ${WORK}/back.slw -d ${WORK}/back RESULT_VARIABLE rc)
file(READ ${WORK}/back/data/content.xml back)
string(REGEX MATCHALL "<slw:page " pages "${back}")
list(LENGTH pages pageCount)
if(NOT rc EQUAL 0 OR NOT pageCount EQUAL 3)
    message(FATAL_ERROR "unexpected native package: ${back}")
endif()

# A size that is not WxH is refused before anything is converted.
execute_process(COMMAND ${SLWPKG} convert ${WORK}/doc.slw ${WORK}/bad.iwb --size 320 RESULT_VARIABLE rc
                OUTPUT_QUIET ERROR_QUIET)
if(rc EQUAL 0 OR EXISTS ${WORK}/bad.iwb)
    message(FATAL_ERROR "a bad size was accepted")
endif()
file(REMOVE_RECURSE ${WORK})
