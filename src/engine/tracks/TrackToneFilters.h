#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace hxv
{
/**
    A two-pole state-variable filter with Butterworth damping, run as an audio track's variable
    low-cut (high-pass) or high-cut (low-pass) on up to two channels. Audio thread only.
*/
class TrackCutFilter
{
public:
    void process (juce::AudioBuffer<float>& buffer, int numSamples, double sampleRate, double cutoffHz,
                  bool highPass) noexcept;
    void setup (double sampleRate, double cutoffHz) noexcept;
    void reset() noexcept;

    /** The cutoff the coefficients were last computed for. */
    double getCutoffInUse() const noexcept { return cutoff; }

private:
    double ic1[2] {}, ic2[2] {};
    double g = 0.0, a1 = 0.0, a2 = 0.0, a3 = 0.0;
    double rate = 0.0, cutoff = 0.0;
    bool initialised = false;
};

/**
    The fixed rumble high-pass of an audio track: a second-order high-pass at 80 Hz, or 120 Hz in
    mode 2; mode 0 passes the signal. A new filter passes audio unchanged. Audio thread only.
*/
class RumbleHighPass
{
public:
    void process (juce::AudioBuffer<float>& buffer, int numSamples, double sampleRate, int mode) noexcept;
    void setMode (double sampleRate, int mode) noexcept;
    void reset() noexcept;

    /** The corner the coefficients were computed for, 0 while off. */
    double getCornerHz() const noexcept { return corner; }

private:
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double z1[2] {}, z2[2] {};
    double rate = 0.0, corner = 0.0;
    int mode = 0;
};
} // namespace hxv
