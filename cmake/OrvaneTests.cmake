find_package(GTest REQUIRED)
include(GoogleTest)

add_executable(orvane_tests)
target_link_libraries(orvane_tests PRIVATE orvane_core GTest::gtest GTest::gmock)
target_include_directories(orvane_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_compile_definitions(orvane_tests PRIVATE
    ORVANE_TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}/tests"
    ORVANE_TEST_OUTPUT_DIR="${CMAKE_BINARY_DIR}/test-output"
    ORVANE_APP_PATH="$<TARGET_FILE:Orvane>")

# The quit tests run the real application.
add_dependencies(orvane_tests Orvane)

function(orvane_tests)
    set(files)
    foreach(f IN LISTS ARGN)
        list(APPEND files ${CMAKE_CURRENT_LIST_DIR}/${f})
    endforeach()
    target_sources(orvane_tests PRIVATE ${files})
    set_source_files_properties(${files} PROPERTIES COMPILE_OPTIONS "${ORVANE_WARNING_FLAGS}")
endfunction()

file(GLOB_RECURSE ORVANE_TEST_LISTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*.cmake)
list(SORT ORVANE_TEST_LISTS)
foreach(list_file IN LISTS ORVANE_TEST_LISTS)
    include(${list_file})
endforeach()

gtest_discover_tests(orvane_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    TEST_FILTER "-QuitPathTest.*"
    PROPERTIES TIMEOUT 300)

# The quit test types into the real application's window through the display's input focus, which
# every other window test running beside it could take, so it runs alone.
add_test(NAME QuitPathTest COMMAND orvane_tests --gtest_filter=QuitPathTest.*)
set_tests_properties(QuitPathTest PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE)

# The stand-in backend's own tests.
add_test(NAME harmoback_tests
    COMMAND python3 -m unittest discover -s harmoback/tests -t .
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
set_tests_properties(harmoback_tests PROPERTIES TIMEOUT 600 RUN_SERIAL TRUE)

# No source file includes a header from a higher layer than its own.
add_test(NAME layer_order
    COMMAND python3 scripts/check_layers.py
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
