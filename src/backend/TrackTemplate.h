#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

/** A synthesiser preset with macro settings that the backend chose for one track. */
struct TrackTemplate
{
    static constexpr int numMacros = 8;

    /** "tone", "resonance", "drive", "attack", "release", "glide", "breath", "space". */
    static const std::array<const char*, numMacros>& macroNames();

    int trackIndex = -1;
    juce::String name;
    juce::String role;
    juce::String preset;
    juce::String source;
    std::array<bool, numMacros> macroSet {};
    std::array<float, numMacros> macroValues { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f };
    juce::String macrosJson;
};

/** Reads the templates of a result's synth macros JSON text; empty when nothing usable is found. */
std::vector<TrackTemplate> parseTrackTemplates (const juce::String& synthMacrosJson);
