/*
 * Holds the fixed lists of synth property identifiers that the settings code walks and indexes. A
 * macro's number is its position in the first list, so reordering that list would make a number
 * read and write another property.
 */
#include "project/SynthMacros.h"

#include "project/Identifiers.h"

namespace Project
{
const std::array<juce::Identifier, numSynthMacros>& synthMacroIds()
{
    // A function-local static: created once, safely, from whichever thread asks first.
    static const std::array<juce::Identifier, numSynthMacros> ids {
        IDs::synthMacroTone,    IDs::synthMacroResonance, IDs::synthMacroDrive,  IDs::synthMacroAttack,
        IDs::synthMacroRelease, IDs::synthMacroGlide,     IDs::synthMacroBreath, IDs::synthMacroSpace
    };
    return ids;
}

const std::array<juce::Identifier, 9>& defaultSynthIds()
{
    static const std::array<juce::Identifier, 9> ids {
        IDs::defaultSynthWaveform, IDs::defaultSynthAttack,
        IDs::defaultSynthDecay,    IDs::defaultSynthSustain,
        IDs::defaultSynthRelease,  IDs::defaultSynthCutoff,
        IDs::defaultSynthCutoffVelocityDelta, IDs::defaultSynthLfoRate,
        IDs::defaultSynthLfoDepth
    };
    return ids;
}

bool isSynthMacroProperty (const juce::Identifier& property)
{
    for (auto& id : synthMacroIds())
        if (property == id)
            return true;

    // The source, baseline and preset properties have no macro number, so they stay out of the
    // list and are tested here.
    return property == IDs::synthMacroSource || property == IDs::synthMacroAiBaseline
           || property == IDs::synthUserPresetId;
}
} // namespace Project
