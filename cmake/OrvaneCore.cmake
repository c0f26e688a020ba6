# One static library with every JUCE module and all application code. The app, the
# tests and the benchmarks link it, so the modules are compiled once.
add_library(orvane_core STATIC)

target_link_libraries(orvane_core
    PRIVATE
        juce::juce_analytics
        juce::juce_audio_basics
        juce::juce_audio_devices
        juce::juce_audio_formats
        juce::juce_audio_processors
        juce::juce_audio_utils
        juce::juce_core
        juce::juce_cryptography
        juce::juce_data_structures
        juce::juce_dsp
        juce::juce_events
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_gui_extra
        juce::juce_osc
    PUBLIC
        juce::juce_recommended_config_flags
        PkgConfig::ORVANE_CODECS
        PkgConfig::ORVANE_PARSERS
        PkgConfig::ORVANE_LOOPBACK
        juce::pkgconfig_JUCE_CURL_LINUX_DEPS
        juce::pkgconfig_JUCE_BROWSER_LINUX_DEPS
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS)

target_compile_definitions(orvane_core
    PUBLIC
        JUCE_STANDALONE_APPLICATION=1
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_WEB_BROWSER=1
        JUCE_USE_CURL=1
        JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
        JUCE_USE_MP3AUDIOFORMAT=1
        JUCE_USE_FLAC=1
        JUCE_USE_OGGVORBIS=1
        JUCE_INCLUDE_FLAC_CODE=0
        JUCE_INCLUDE_OGGVORBIS_CODE=0
        JUCE_PLUGINHOST_VST3=1
        JUCE_PLUGINHOST_LADSPA=0
        JUCE_PLUGINHOST_LV2=0
        JUCE_ALSA=1
        JUCE_JACK=1
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        JUCE_APPLICATION_NAME_STRING="Orvane"
        JUCE_APPLICATION_VERSION_STRING="${PROJECT_VERSION}")

if(ORVANE_THREAD_CHECKS)
    target_compile_definitions(orvane_core PUBLIC ORVANE_THREAD_CHECKS=1)
endif()

# Module defines and include folders reach everything that links the library.
target_compile_definitions(orvane_core INTERFACE $<TARGET_PROPERTY:orvane_core,COMPILE_DEFINITIONS>)
target_include_directories(orvane_core
    INTERFACE $<TARGET_PROPERTY:orvane_core,INCLUDE_DIRECTORIES>
    PUBLIC ${CMAKE_SOURCE_DIR}/src)

set_target_properties(orvane_core PROPERTIES POSITION_INDEPENDENT_CODE TRUE)

# Our own code is warning-clean; JUCE's module sources keep their own flags.
set(ORVANE_WARNING_FLAGS -Wall -Wextra)
# GCC 12 takes the framework listener list's iterator, which unlinks itself when it goes out of
# scope, for a dangling pointer.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12)
    list(APPEND ORVANE_WARNING_FLAGS -Wno-dangling-pointer)
endif()

# Adds sources of the application to the library, each with the warning flags.
function(orvane_sources)
    set(files)
    foreach(f IN LISTS ARGN)
        list(APPEND files ${CMAKE_CURRENT_LIST_DIR}/${f})
    endforeach()
    target_sources(orvane_core PRIVATE ${files})
    set_source_files_properties(${files} PROPERTIES COMPILE_OPTIONS "${ORVANE_WARNING_FLAGS}")
endfunction()

# Every subsystem folder lists its files in one or more *.cmake files of its own.
file(GLOB_RECURSE ORVANE_SOURCE_LISTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.cmake)
list(SORT ORVANE_SOURCE_LISTS)
foreach(list_file IN LISTS ORVANE_SOURCE_LISTS)
    include(${list_file})
endforeach()

# JUCE 7.0.5 still asks curl for CURLINFO_CONTENT_LENGTH_DOWNLOAD, which current curl marks deprecated;
# the module is not ours to change, so its deprecation notes are left out of the build output.
set_source_files_properties(${JUCE_MODULES_DIR}/juce_core/juce_core.cpp
    PROPERTIES COMPILE_OPTIONS -Wno-deprecated-declarations)
