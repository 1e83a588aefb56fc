# Run by CTest (see KyGTestSuites.cmake): lists the suites of KY_SUITES_PROGRAM and adds one test
# for each. A program that is not built yet, or does not list, gets one failing test that says so.
# Those failing tests carry the program's labels, so that a run of one label cannot pass over them.
if(NOT EXISTS "${KY_SUITES_PROGRAM}")
    add_test("${KY_SUITES_TARGET}_NOT_BUILT" "${KY_SUITES_PROGRAM}")
    if(KY_SUITES_LABELS)
        set_tests_properties("${KY_SUITES_TARGET}_NOT_BUILT" PROPERTIES LABELS "${KY_SUITES_LABELS}")
    endif()
    return()
endif()
execute_process(COMMAND "${KY_SUITES_PROGRAM}" --gtest_list_tests
                WORKING_DIRECTORY "${KY_SUITES_DIR}"
                OUTPUT_VARIABLE ky_listing RESULT_VARIABLE ky_result ERROR_VARIABLE ky_error)
if(NOT ky_result EQUAL 0)
    add_test("${KY_SUITES_TARGET}_NOT_LISTED" "${KY_SUITES_PROGRAM}" --gtest_list_tests)
    if(KY_SUITES_LABELS)
        set_tests_properties("${KY_SUITES_TARGET}_NOT_LISTED" PROPERTIES LABELS "${KY_SUITES_LABELS}")
    endif()
    return()
endif()
string(REPLACE "\n" ";" ky_lines "${ky_listing}")
foreach(ky_line IN LISTS ky_lines)
    # A suite line starts in the first column and ends with "." (a typed suite adds a comment).
    if(ky_line MATCHES "^([^ #][^ ]*)\\.( +#.*)?$")
        set(ky_suite "${CMAKE_MATCH_1}")
        # A labelled program's suites carry the label in their name, so that a suite name used by
        # both a plain and a threaded program names two tests.
        set(ky_name "${ky_suite}")
        foreach(ky_label IN LISTS KY_SUITES_LABELS)
            string(APPEND ky_name ".${ky_label}")
        endforeach()
        add_test("${ky_name}" "${KY_SUITES_PROGRAM}" "--gtest_filter=${ky_suite}.*")
        set_tests_properties("${ky_name}" PROPERTIES WORKING_DIRECTORY "${KY_SUITES_DIR}"
                             ENVIRONMENT "KY_HEADLESS=1")
        if(KY_SUITES_LABELS)
            set_tests_properties("${ky_name}" PROPERTIES LABELS "${KY_SUITES_LABELS}")
        endif()
    endif()
endforeach()
