# Every stored input that once broke a reader, and every fuzz seed, is fed to its readers as a test
# of its own: one process per file, so a crash or a hang names the file and the reader.
add_executable(orvane_reader_check
    ${CMAKE_SOURCE_DIR}/fuzz/ReaderCheckMain.cpp
    ${CMAKE_SOURCE_DIR}/fuzz/ReaderInputs.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/FakeOscPeer.cpp)
target_link_libraries(orvane_reader_check PRIVATE orvane_core)
target_include_directories(orvane_reader_check PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/fuzz)
set_source_files_properties(
    ${CMAKE_SOURCE_DIR}/fuzz/ReaderCheckMain.cpp
    ${CMAKE_SOURCE_DIR}/fuzz/ReaderInputs.cpp
    PROPERTIES COMPILE_OPTIONS "${ORVANE_WARNING_FLAGS}")

# The stored inputs live beside the integration test that checks each one's outcome in detail.
set(ORVANE_REPRODUCERS ${CMAKE_SOURCE_DIR}/tests/integration/data/reproducers)
file(GLOB ORVANE_REPRODUCER_INPUTS CONFIGURE_DEPENDS ${ORVANE_REPRODUCERS}/*)
file(GLOB ORVANE_SEED_INPUTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/corpus/*/*)

foreach(input IN LISTS ORVANE_REPRODUCER_INPUTS ORVANE_SEED_INPUTS)
    if(input MATCHES "\\.md$")
        continue()
    endif()
    if(input MATCHES "^${ORVANE_REPRODUCERS}/")
        file(RELATIVE_PATH name ${ORVANE_REPRODUCERS} ${input})
        set(name "reproducers/${name}")
    else()
        file(RELATIVE_PATH name ${CMAKE_SOURCE_DIR}/fuzz ${input})
    endif()
    add_test(NAME "reader_input/${name}" COMMAND orvane_reader_check ${input})
    set_tests_properties("reader_input/${name}" PROPERTIES TIMEOUT 120)
endforeach()

# A reader process that ends past its exit handlers leaves no home in /tmp for long.
add_test(NAME reader_homes_removed
    COMMAND sh ${CMAKE_SOURCE_DIR}/fuzz/homes_removed_check.sh $<TARGET_FILE:orvane_reader_check>
        ${CMAKE_SOURCE_DIR}/fuzz/corpus/payload_json/payload_agent_reply.json)
set_tests_properties(reader_homes_removed PROPERTIES TIMEOUT 120)
