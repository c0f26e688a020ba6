/*
 * Converts between gain, decibels and fader travel. Silence is at 0, -60 dB at 0.02, unity at 0.75
 * and the mix maximum at 1; between the last three travel is linear in decibels, and below 0.02 it
 * is linear in gain so that it can reach zero.
 */
#include "ui/mixer/FaderLaw.h"

#include <cmath>

namespace UI
{
namespace
{
// Values this near unity snap to it, so 0 dB, gain 1 and position 0.75 convert into each other
// without rounding drift.
constexpr float exactness = 1.0e-7f;

// -30 dB gives 0.5 * 0.73 + 0.02 = 0.385.
float dbBelowUnityToPosition (float db) { return juce::jlimit (0.02f, 0.75f, (db + 60.0f) / 60.0f * 0.73f + 0.02f); }
float dbAboveUnityToPosition (float db) { return juce::jlimit (0.75f, 1.0f, db / Audio::maxMixDb * 0.25f + 0.75f); }
} // namespace

float faderDbToGain (float db)
{
    if (! std::isfinite (db) || db <= -100.0f)
        return 0.0f;
    if (db >= Audio::maxMixDb)
        return Audio::maxMixGain;
    if (std::abs (db) <= exactness)
        return 1.0f;
    return juce::jlimit (0.0f, Audio::maxMixGain, std::pow (10.0f, db / 20.0f));
}

float faderPositionToGain (float position)
{
    if (! std::isfinite (position) || position <= 0.0f)
        return 0.0f;
    if (position >= 1.0f)
        return Audio::maxMixGain;
    // Meets the decibel part at gain 0.001, which is -60 dB; position 0.01 gives 0.0005.
    if (position <= 0.02f)
        return position / 0.02f * 0.001f;
    if (std::abs (position - 0.75f) <= exactness)
        return 1.0f;
    if (position < 0.75f)
        return faderDbToGain ((position - 0.02f) / 0.73f * 60.0f - 60.0f);
    return faderDbToGain ((position - 0.75f) * 4.0f * Audio::maxMixDb);
}

float gainToFaderPosition (float gain)
{
    if (! std::isfinite (gain) || gain <= 0.0f)
        return 0.0f;
    if (gain >= Audio::maxMixGain)
        return 1.0f;
    if (std::abs (gain - 1.0f) <= exactness)
        return 0.75f;
    if (gain <= 0.001f)
        return juce::jlimit (0.0f, 0.02f, gain / 0.001f * 0.02f);
    const float db = 20.0f * std::log10 (gain);
    return db <= 0.0f ? dbBelowUnityToPosition (db) : dbAboveUnityToPosition (db);
}

float dbToFaderPosition (float db)
{
    if (! std::isfinite (db) || db <= -100.0f)
        return 0.0f;
    if (db >= Audio::maxMixDb)
        return 1.0f;
    if (std::abs (db) <= exactness)
        return 0.75f;
    // The lowest stretch is linear in gain, so -80 dB goes through gain 0.0001 to position 0.002.
    if (db < -60.0f)
        return gainToFaderPosition (faderDbToGain (db));
    return db <= 0.0f ? dbBelowUnityToPosition (db) : dbAboveUnityToPosition (db);
}

juce::String formatGainAsDecibels (float gain)
{
    if (! std::isfinite (gain) || gain <= 0.0001f)
        return "-inf";
    const float db = std::round (20.0f * std::log10 (juce::jmin (gain, Audio::maxMixGain)) * 10.0f) / 10.0f;
    // Catches the negative zero left by rounding, say, -0.04, which could otherwise print a minus
    // sign.
    if (std::abs (db) < 0.05f)
        return "0.0 dB";
    return (db > 0.0f ? "+" : "") + juce::String (db, 1) + " dB";
}

float gainToMeterFraction (float gain)
{
    if (! std::isfinite (gain) || gain <= 0.0001f)
        return 0.0f;
    // Gains above unity read as full scale; 0.5 is about -6 dB and fills 0.9.
    const float db = juce::jlimit (-60.0f, 0.0f, 20.0f * std::log10 (gain));
    return juce::jlimit (0.0f, 1.0f, (db + 60.0f) / 60.0f);
}
} // namespace UI
