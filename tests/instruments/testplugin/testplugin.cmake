# The VST3 instrument and the crashing module the plug-in host tests load. Built only with the tests.
juce_add_plugin(OrvaneTestSynth
    PRODUCT_NAME "OrvaneTestSynth"
    COMPANY_NAME "Orvane Tests"
    PLUGIN_MANUFACTURER_CODE Orvt
    PLUGIN_CODE Otsy
    FORMATS VST3
    IS_SYNTH TRUE
    NEEDS_MIDI_INPUT TRUE
    VST3_CATEGORIES Instrument Synth
    COPY_PLUGIN_AFTER_BUILD FALSE)
target_sources(OrvaneTestSynth PRIVATE ${CMAKE_CURRENT_LIST_DIR}/TestSynthPlugin.cpp)
target_compile_definitions(OrvaneTestSynth PUBLIC
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_DISPLAY_SPLASH_SCREEN=0)
target_link_libraries(OrvaneTestSynth PRIVATE
    juce::juce_audio_utils
    juce::juce_recommended_config_flags)
set_target_properties(OrvaneTestSynth PROPERTIES POSITION_INDEPENDENT_CODE TRUE)

# A bundle laid out as a VST3 whose module aborts when it is loaded.
add_library(orvane_crashing_vst3 MODULE ${CMAKE_CURRENT_LIST_DIR}/CrashingModule.cpp)
set_target_properties(orvane_crashing_vst3 PROPERTIES
    PREFIX ""
    OUTPUT_NAME "CrashingPlugin"
    LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/test-plugins/CrashingPlugin.vst3/Contents/x86_64-linux")

add_dependencies(orvane_tests OrvaneTestSynth_VST3 orvane_crashing_vst3)
target_compile_definitions(orvane_tests PRIVATE
    ORVANE_TEST_SYNTH_MODULE_DIR="$<TARGET_FILE_DIR:OrvaneTestSynth_VST3>"
    ORVANE_CRASHING_VST3="${CMAKE_BINARY_DIR}/test-plugins/CrashingPlugin.vst3")

# The sanitizer runtimes are linked into the programs that load the plug-in, not into the plug-in, so
# its references to them stay open until it is loaded.
if(ORVANE_SANITIZERS)
    target_link_options(OrvaneTestSynth_VST3 PRIVATE "-Wl,-z,undefs")
endif()
