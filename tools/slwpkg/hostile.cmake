# Hostile packages through slwpkg: each ends with an error exit (no crash) within the test's time limit and leaves
# no work folder in the runtime folder. The content files are built here, each under 1 MB.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/iwb ${WORK}/run)

# An unknown declaration holding "[" before 20,000 nested groups.
string(REPEAT "<svg:g>" 20000 open)
string(REPEAT "</svg:g>" 20000 close)
file(WRITE ${WORK}/iwb/content.xml
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><!x[><iwb xmlns:svg=\"http://www.w3.org/2000/svg\"><svg:svg>"
    "${open}${close}</svg:svg></iwb>")
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${WORK}/nested.iwb --format=zip content.xml
                WORKING_DIRECTORY ${WORK}/iwb RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot make the package: ${rc}")
endif()

set(ENV{XDG_RUNTIME_DIR} ${WORK}/run)
foreach(output nested.slw nested.kwf2)
    execute_process(COMMAND ${SLWPKG} convert ${WORK}/nested.iwb ${WORK}/${output} RESULT_VARIABLE rc
                    OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc MATCHES "^[0-9]+$" OR rc EQUAL 0 OR EXISTS ${WORK}/${output})
        message(FATAL_ERROR "${output}: expected an error exit, got '${rc}': ${err}")
    endif()
endforeach()
# The program's own folder in the runtime folder stays; nothing may stay inside it.
file(GLOB_RECURSE left LIST_DIRECTORIES true ${WORK}/run/slatewise/*)
if(left)
    message(FATAL_ERROR "work folders left behind: ${left}")
endif()
