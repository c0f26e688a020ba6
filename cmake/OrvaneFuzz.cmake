# libFuzzer targets, one per reader; fuzz/corpus/<name>/ holds each one's seeds.
# The whole build carries -fsanitize=fuzzer-no-link (see CMakeLists.txt), so the readers are instrumented.
set(ORVANE_FUZZ_TARGETS
    "payload_json:payloadJson"
    "osc_datagram:oscDatagram"
    "project_file:projectFile"
    "settings_file:settingsFile"
    "midi_import:midiImport"
    "soundfont:soundFont"
    "audio_clip:audioClip"
    "prompt_history:promptHistory"
    "agent_threads:agentThreads"
    "sfz_instrument:sfzInstrument"
    "update_manifest:updateManifest"
    "expansion_records:expansionRecords"
    "sandbox_messages:sandboxMessages")

add_library(orvane_fuzz_inputs STATIC
    ${CMAKE_SOURCE_DIR}/fuzz/ReaderInputs.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/FakeOscPeer.cpp)
target_link_libraries(orvane_fuzz_inputs PUBLIC orvane_core)
target_include_directories(orvane_fuzz_inputs PUBLIC ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/fuzz)
target_compile_options(orvane_fuzz_inputs PRIVATE ${ORVANE_WARNING_FLAGS})

foreach(entry IN LISTS ORVANE_FUZZ_TARGETS)
    string(REPLACE ":" ";" parts ${entry})
    list(GET parts 0 name)
    list(GET parts 1 reader)
    add_executable(fuzz_${name} ${CMAKE_SOURCE_DIR}/fuzz/FuzzTarget.cpp)
    target_compile_definitions(fuzz_${name} PRIVATE ORVANE_FUZZ_READER=${reader})
    target_compile_options(fuzz_${name} PRIVATE ${ORVANE_WARNING_FLAGS})
    target_link_libraries(fuzz_${name} PRIVATE orvane_fuzz_inputs)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
endforeach()
