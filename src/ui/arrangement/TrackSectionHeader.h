#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace UI
{
/** The thin title row above the MIDI or the audio tracks of the track list. Only paints. */
class TrackSectionHeader : public juce::Component
{
public:
    TrackSectionHeader (const juce::String& title, juce::Colour accentColour);

    void paint (juce::Graphics&) override;

    const juce::String title;
    const juce::Colour accentColour;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackSectionHeader)
};
} // namespace UI
