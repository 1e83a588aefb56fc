# Registers a GoogleTest program with CTest as one test per test suite ("Suite" runs
# --gtest_filter=Suite.*), so that a suite's tests share one process: a suite's world is built once
# (SetUpTestSuite) and the process start-up cost is paid once per suite, not once per test.
# The suites are listed from the program itself each time CTest runs, as gtest_discover_tests does
# in its PRE_TEST mode.
#   ky_add_gtest_suites(<target> [LABELS <labels...>])
set(KY_GTEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/KyGTestSuitesList.cmake)

function(ky_add_gtest_suites target)
    cmake_parse_arguments(KY "" "" "LABELS" ${ARGN})
    set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
    file(GENERATE OUTPUT ${include_file} CONTENT
"set(KY_SUITES_PROGRAM \"$<TARGET_FILE:${target}>\")
set(KY_SUITES_DIR \"${CMAKE_CURRENT_BINARY_DIR}\")
set(KY_SUITES_LABELS \"${KY_LABELS}\")
set(KY_SUITES_TARGET \"${target}\")
include(\"${KY_GTEST_SUITES_SCRIPT}\")
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
