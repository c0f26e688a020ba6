#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace hxv
{
class InstrumentCatalog;
}

/**
    What the automatic instrument choice asks of the instrument catalogue: a suggestion for a
    track by its name and genre, and whether a track on a General MIDI program should keep it over
    a built-in preset or a sample instrument. Each may be empty: no suggestion, and GM is never kept.
*/
struct TrackInstrumentAdvice
{
    std::function<juce::String (const juce::String& trackName, const juce::String& genre)> suggest;
    std::function<bool (int program, int channel, const juce::String& name, const juce::String& genre,
                        const juce::String& presetId)>
        keepsGmOverBuiltInPreset;
    std::function<bool (int program, int channel, const juce::String& name, const juce::String& genre,
                        const juce::String& sourceType, const juce::String& family, const juce::String& role)>
        keepsGmOverSampleInstrument;

    juce::String suggestionFor (const juce::String& name, const juce::String& genre) const
    {
        return suggest != nullptr ? suggest (name, genre) : juce::String();
    }

    /** The catalogue's suggestion with the engine's name and genre rules for keeping GM. The
        catalogue must outlive the advice. */
    static TrackInstrumentAdvice fromCatalog (const hxv::InstrumentCatalog& catalog);
};
