# Opens every .iwb of a folder of real files (SLW_IWB_SAMPLES, from the environment at configure time or given with
# -D). Without the folder the test is not registered at all, so runs without samples report nothing skipped.
set(SLW_IWB_SAMPLES "$ENV{SLW_IWB_SAMPLES}" CACHE PATH "Folder of .iwb files that cff_sample_tests opens")
if(SLW_IWB_SAMPLES)
    slw_add_test(cff_sample_tests LABEL iwbreaditems
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/CFFSamplesTest.cpp
        LIBS slw_formats_cff slw_engine_services slw_document)
    target_compile_definitions(cff_sample_tests PRIVATE SLW_IWB_SAMPLES_DIR="${SLW_IWB_SAMPLES}")
endif()
