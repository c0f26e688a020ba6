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

file(GLOB ORVANE_READER_INPUTS CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/fuzz/reproducers/*
    ${CMAKE_SOURCE_DIR}/fuzz/corpus/*/*)
list(FILTER ORVANE_READER_INPUTS EXCLUDE REGEX "\\.md$")
list(SORT ORVANE_READER_INPUTS)

foreach(input IN LISTS ORVANE_READER_INPUTS)
    file(RELATIVE_PATH name ${CMAKE_SOURCE_DIR}/fuzz ${input})
    add_test(NAME "reader_input/${name}" COMMAND orvane_reader_check ${input})
    set_tests_properties("reader_input/${name}" PROPERTIES TIMEOUT 120)
endforeach()
