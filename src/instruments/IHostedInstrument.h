#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace juce
{
class AudioPluginInstance;
}

namespace hxv
{
/** A hosted plug-in instrument owned by a track slot; deleting it releases the plug-in.
    processBlock runs on the audio thread and, in real time, skips the block when the plug-in's
    own lock is busy. Everything else runs on the message thread (or an offline render's thread). */
class IHostedInstrument
{
public:
    virtual ~IHostedInstrument() = default;

    virtual juce::String getIdentifier() const = 0;
    virtual juce::String getName() const = 0;
    virtual juce::String getFormatName() const = 0;
    virtual void prepareToPlay (double sampleRate, int blockSize) = 0;
    virtual void reset() = 0;
    /** True while the following blocks are rendered offline. */
    virtual void setNonRealtime (bool isNonRealtime) = 0;
    /** Adds the instrument's output for the range to what the buffer holds. */
    virtual void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int startSample,
                               int numSamples) = 0;
    virtual juce::String getStateBase64() = 0;
    /** Whether the instrument accepted the state. */
    virtual bool setStateBase64 (const juce::String& state) = 0;
    virtual bool hasEditor() = 0;
    /** The wrapped plug-in, null when there is none. */
    virtual juce::AudioPluginInstance* getPluginInstance() = 0;
    /** A silent block with controllers 123 and 120 on all 16 channels, now or after the next prepare. */
    virtual void sendAllNotesOff() = 0;
};

/** True when the trimmed id starts with "vst3:" (ignoring case) and has at least 6 characters. */
inline bool isVst3InstrumentId (const juce::String& id)
{
    const auto trimmed = id.trim();
    return trimmed.startsWithIgnoreCase ("vst3:") && trimmed.length() >= 6;
}
} // namespace hxv
