#pragma once

#include <juce_core/juce_core.h>

namespace hxv
{
/** One VST3 instrument offered to the user. */
struct PluginInstrumentInfo
{
    juce::String id; // the "vst3:" id
    juce::String displayName;
    juce::String manufacturer;
    juce::String category;
    juce::String fileOrIdentifier;
    juce::String formatName;
    bool isInstrument = true;
};
} // namespace hxv
