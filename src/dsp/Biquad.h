#pragma once

namespace Audio
{
/**
    One second-order section for up to two channels, in double precision (transposed direct
    form II). Coefficients are already divided by a0. A new section passes audio unchanged, and
    changing coefficients never touches the state, so a section can be redesigned mid-stream.
*/
struct Biquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double z1[2] = { 0.0, 0.0 };
    double z2[2] = { 0.0, 0.0 };

    double process (int channel, double x) noexcept;

    /** As process over a run of samples in place, for channel 0 (left) and, when right is not
        null, channel 1 together. */
    void processRun (double* left, double* right, int numSamples) noexcept;

    /** As process, but a non-finite input counts as 0 and a non-finite result clears the
        channel's state and returns 0. */
    double processGuarded (int channel, double x) noexcept;

    /** Butterworth high pass; the frequency is kept between 20 Hz and 0.45 x the rate. */
    void setHighPass (double sampleRate, double frequency) noexcept;

    /** Butterworth low pass; the caller limits the frequency. */
    void setLowPass (double sampleRate, double frequency) noexcept;

    void setPassThrough() noexcept;
    void setCoefficients (double b0, double b1, double b2, double a0, double a1, double a2) noexcept;

    void reset() noexcept;

    bool isPassThrough() const noexcept { return b0 == 1.0 && b1 == 0.0 && b2 == 0.0 && a1 == 0.0 && a2 == 0.0; }
    bool isAtRest() const noexcept { return z1[0] == 0.0 && z1[1] == 0.0 && z2[0] == 0.0 && z2[1] == 0.0; }
};
} // namespace Audio
