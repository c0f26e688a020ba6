#pragma once

namespace hxv
{
/** The brightness filter of a SoundFont player (controller 74), on an interleaved stereo buffer in place:
    below 64 a two-pole low-pass from 550 Hz up, above 64 a gentle high shelf, off at 64. */
class SoundFontToneFilter
{
public:
    /** Brings the coefficients up to the brightness (0..127) and rate; off at 64 or without a rate. */
    void update (int brightness, double sampleRate);
    /** Filters frames at the given brightness; at 64 only turns a running filter off. */
    void process (float* interleaved, int frames, int brightness, double sampleRate);
    /** Back to the construction state: off, and the rate forgotten. */
    void reset();
    /** Forgets the rate and clears the state, so the next use recomputes the coefficients. */
    void invalidate();

private:
    void clearState() noexcept { z1Left = z2Left = z1Right = z2Right = 0.0f; }

    int toneBrightness = 64;
    double toneSampleRate = 0.0;
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float z1Left = 0.0f, z2Left = 0.0f, z1Right = 0.0f, z2Right = 0.0f;
};
} // namespace hxv
