#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace hxv
{
/** An SFZ instrument. This first form has no reader yet: parse fails with an error text, so a
    slot asked to load an SFZ file keeps its previous instrument. */
class SfzInstrument
{
public:
    SfzInstrument() = default;

    bool parse (const juce::String& path);
    bool loadSamples();
    bool isLoaded() const noexcept { return loaded; }
    int getNumRegions() const noexcept { return 0; }
    const juce::String& getErrorText() const noexcept { return errorText; }

    void noteOn (int note, float velocity);
    void noteOff (int note);
    void allNotesOff();
    void renderBlock (juce::AudioBuffer<float>& buffer, int startSample, int numSamples);

    /** Set directly by the track slot. */
    std::atomic<double> playbackRate { 44100.0 };

private:
    bool loaded = false;
    juce::String errorText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SfzInstrument)
};
} // namespace hxv
