/*
 * Converts between fader positions and gains with a pair of inverse piecewise curves, and formats
 * gains as text.
 */
#include "ui/arrangement/TrackFaderLaw.h"

#include <cmath>

namespace UI
{
namespace
{
// +12 dB, or 10^(12/20).
constexpr float maxGain = 3.9810717f;
}

float faderPositionToGain (float position)
{
    if (std::isnan (position) || position <= 0.0f)
        return 0.0f;
    if (position >= 1.0f)
        return maxGain;
    // A straight ramp down to true silence, which decibels cannot reach: 0.01 gives 0.0005.
    if (position <= 0.02f)
        return position / 0.02f * 0.001f;
    if (std::abs (position - 0.75f) <= 1.0e-7f)
        return 1.0f;
    // 0.385 gives -30 dB and 0.875 gives +6 dB.
    const float db = position < 0.75f ? (position - 0.02f) / 0.73f * 60.0f - 60.0f : (position - 0.75f) * 48.0f;
    return std::pow (10.0f, db / 20.0f);
}

float gainToFaderPosition (float gain)
{
    if (std::isnan (gain) || gain <= 0.0f)
        return 0.0f;
    if (gain >= maxGain)
        return 1.0f;
    if (std::abs (gain - 1.0f) <= 1.0e-7f)
        return 0.75f;
    if (gain <= 0.001f)
        return gain / 0.001f * 0.02f;
    const float db = 20.0f * std::log10 (gain);
    if (db <= 0.0f)
        return juce::jlimit (0.02f, 0.75f, (db + 60.0f) / 60.0f * 0.73f + 0.02f);
    return juce::jlimit (0.75f, 1.0f, db / 12.0f * 0.25f + 0.75f);
}

juce::String formatGainAsDecibels (float gain)
{
    if (std::isnan (gain) || gain <= 0.0001f)
        return "-inf";
    // Rounding first lets the test below catch tiny negatives, which would otherwise print as
    // "-0.0".
    const float db = std::round (20.0f * std::log10 (juce::jmin (gain, maxGain)) * 10.0f) / 10.0f;
    if (std::abs (db) < 0.05f)
        return "0.0 dB";
    return (db > 0.0f ? "+" : "") + juce::String (db, 1) + " dB";
}
} // namespace UI
