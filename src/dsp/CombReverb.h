#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

namespace Audio
{
/**
    The framework's comb and all-pass reverb (juce::Reverb), sample for sample the same output,
    with its per-sample work cut: the delay lines advance by compare instead of an integer
    division, runs between line wraps share one index, and settled gains are read once a run.
    Allocates only in setSampleRate; the process calls are safe on the audio thread.
*/
class CombReverb
{
public:
    using Parameters = juce::Reverb::Parameters;

    CombReverb();

    const Parameters& getParameters() const noexcept { return parameters; }
    void setParameters (const Parameters& newParameters);
    void setSampleRate (double sampleRate);
    void reset() noexcept;

    void processStereo (float* left, float* right, int numSamples) noexcept;
    void processMono (float* samples, int numSamples) noexcept;

private:
    static constexpr int numCombs = 8, numAllPasses = 4;

    struct Line
    {
        std::vector<float> buffer;
        int size = 0, index = 0;
        float last = 0.0f; // the comb's damping filter; unused by the all-passes

        void setSize (int newSize);
        void clear() noexcept;
        int untilWrap() const noexcept { return size - index; }
        void advance (int count) noexcept;
    };

    struct Gains
    {
        float damp, feedback, dry, wet1, wet2;
    };

    bool gainsSettled (bool stereo) const noexcept;
    Gains nextGains (bool stereo) noexcept;
    int runLength (int channels, int remaining) const noexcept;
    void advanceLines (int channels, int count) noexcept;

    template <bool settled>
    void stereoRun (float* left, float* right, int count) noexcept;
    template <bool settled>
    void monoRun (float* samples, int count) noexcept;

    Parameters parameters;
    float gain = 0.015f;
    std::array<std::array<Line, numCombs>, 2> combs;
    std::array<std::array<Line, numAllPasses>, 2> allPasses;
    juce::SmoothedValue<float> damping, feedback, dryGain, wetGain1, wetGain2;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CombReverb)
};
} // namespace Audio
