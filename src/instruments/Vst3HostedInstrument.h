#pragma once

#include "instruments/IHostedInstrument.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

namespace hxv
{
/**
    A plug-in instance made safe to drive from the audio thread and the message thread at once: one
    lock guards the plug-in, which the audio thread only tries. A block skipped on a busy lock stays
    silent, and its MIDI goes out with the next rendered block so that no note-off is lost. Plug-in
    output is cleaned (non-finite values become 0, the rest is limited to +-4) before it is mixed.
*/
class Vst3HostedInstrument final : public IHostedInstrument
{
public:
    static constexpr int midiScratchBytes = 16384;
    static constexpr int notesOffMidiBytes = 1024;

    Vst3HostedInstrument (std::unique_ptr<juce::AudioPluginInstance> plugin, const juce::String& identifier,
                          const juce::String& name, const juce::String& formatName);
    ~Vst3HostedInstrument() override;

    juce::String getIdentifier() const override { return identifier; }
    juce::String getName() const override { return name; }
    juce::String getFormatName() const override { return formatName; }
    juce::AudioPluginInstance* getPluginInstance() override { return plugin.get(); }

    void prepareToPlay (double sampleRate, int blockSize) override;
    void reset() override;
    void setNonRealtime (bool isNonRealtime) override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int startSample,
                       int numSamples) override;
    juce::String getStateBase64() override;
    bool setStateBase64 (const juce::String& state) override;
    bool hasEditor() override;
    void sendAllNotesOff() override;

    bool isPrepared() const noexcept { return prepared; }
    int getNumChannels() const noexcept { return numChannels; }
    int getOutputChannelsToMix() const noexcept { return outputChannelsToMix; }

    /** The 32 controller messages: 123 then 120 with value 0 on channels 1 to 16, at sample 0. */
    static void addAllNotesOffBlock (juce::MidiBuffer& midi);

private:
    void configureBuses();
    void mixChunk (juce::AudioBuffer<float>& destination, int destinationStart, int numSamples) const noexcept;

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    juce::String identifier, name, formatName;
    juce::CriticalSection lock;
    juce::AudioBuffer<float> channelBuffer;
    juce::MidiBuffer midiScratch;
    juce::AudioBuffer<float> notesOffBuffer;
    juce::MidiBuffer notesOffMidi;
    // Events of blocks skipped on a busy lock; written and read by the rendering thread only.
    juce::MidiBuffer carriedMidi;
    double sampleRate = 44100.0;
    int blockSize = 0;
    int numChannels = 2;
    int firstOutputChannel = 0;
    int outputChannelsToMix = 2;
    bool prepared = false;
    std::atomic<bool> nonRealtime { false };
    std::atomic<bool> pendingAllNotesOff { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vst3HostedInstrument)
};
} // namespace hxv
