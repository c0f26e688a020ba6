#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace Audio
{
/** A juce::AudioProcessor with one stereo "Input" and one stereo "Output" bus, both active, and
    nothing else: no editor, no programs, no MIDI, no tail and no saved state. The mixer graph and
    every chain effect start from it. */
class PlainStereoProcessor : public juce::AudioProcessor
{
public:
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

protected:
    PlainStereoProcessor()
        : juce::AudioProcessor (BusesProperties()
                                    .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                    .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
    }
};
} // namespace Audio
