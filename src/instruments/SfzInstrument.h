#pragma once

#include <atomic>

#include "instruments/SfzDefinition.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <map>
#include <memory>

namespace hxv
{
/** One of the SFZ instrument's 64 voices: a region's sample with a linear ADSR envelope. */
struct SfzVoice
{
    enum Stage
    {
        attack,
        decay,
        sustain,
        release,
        off
    };

    bool active = false;
    int note = -1;
    float velocity = 0.0f;
    const SfzRegion* region = nullptr;
    const juce::AudioBuffer<float>* sample = nullptr;
    double sourceRate = 44100.0;
    double outputRate = 44100.0;
    double position = 0.0;
    double pitchRatio = 1.0;
    int stage = off;
    float level = 0.0f;
    float attackRate = 0.0f, decayRate = 0.0f, releaseRate = 0.0f;
    float sustainLevel = 1.0f;
    float gainLeft = 1.0f, gainRight = 1.0f;

    void start (int note, float velocity, const SfzRegion* region, const juce::AudioBuffer<float>* buffer,
                double outputRate, double sourceRate) noexcept;
    void stop (bool allowTailOff) noexcept;
    void renderInto (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;
};

/**
    The SFZ instrument of a track: reads an SFZ file, decodes every sample it names into memory and
    plays notes on a fixed pool of 64 voices.

    Loading runs on the loading thread on an instrument nobody plays yet; after that every call comes
    from the track slot under its lock. Notes and rendering allocate nothing.
*/
class SfzInstrument
{
public:
    static constexpr int numVoices = 64;

    SfzInstrument();
    ~SfzInstrument();

    /** Parses the file and decodes its samples; false with lastError when either fails. When cancel turns
        true, the load stops before its next sample. */
    bool loadFromFile (const juce::String& path, const std::atomic<bool>* cancel = nullptr);
    bool loadSamples (const std::atomic<bool>* cancel = nullptr);
    int regionCount() const noexcept;
    bool isLoaded() const noexcept { return loaded; }
    const juce::String& getLastError() const noexcept { return lastError; }

    /** Ignores a rate that is not above 0. */
    void setSampleRate (double rate) noexcept;
    double getSampleRate() const noexcept { return sampleRate; }

    void noteOn (int note, float velocity) noexcept;
    void noteOff (int note) noexcept;
    void allNotesOff() noexcept;
    /** Adds every active voice into the range. */
    void render (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;

    int getNumActiveVoices() const noexcept;
    const SfzVoice& getVoice (int index) const noexcept { return voices[(size_t) index]; }

private:
    void stopGroup (int group) noexcept;
    SfzVoice& findFreeVoice() noexcept;

    bool loaded = false;
    juce::String lastError;
    SfzDefinition definition;
    juce::AudioFormatManager formats;
    std::map<juce::String, std::unique_ptr<juce::AudioBuffer<float>>> sampleCache;
    std::map<juce::String, double> sampleRates;
    std::array<SfzVoice, numVoices> voices;
    double sampleRate = 44100.0;
    float outputGain = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SfzInstrument)
};
} // namespace hxv
