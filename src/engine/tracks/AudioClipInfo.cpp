/*
 * Trims a clip's edges and keeps its fades inside what is left. Both trims change the record in
 * place and finish with clampFades(), which keeps the fade at the edge that moved and shortens the
 * other if they overlap.
 */
#include "engine/tracks/AudioClipInfo.h"

namespace hxv
{
namespace
{
// Guards the 60 / bpm division: a zero, negative or non-finite tempo counts as 120, and 10 is
// raised to 20.
double normalisedBpm (double bpm) noexcept
{
    return bpm <= 0.0 || ! std::isfinite (bpm) ? 120.0 : juce::jlimit (20.0, 320.0, bpm);
}
} // namespace

double AudioClipInfo::clampFades (double length, bool keepFadeIn)
{
    length = juce::jmax (0.0, length);
    fadeInSeconds = juce::jlimit (0.0, length, fadeInSeconds);
    fadeOutSeconds = juce::jlimit (0.0, length, fadeOutSeconds);
    // In 1 s, fades of 0.8 and 0.5 become 0.8 and 0.2 when the fade-in is kept, 0.5 and 0.5
    // otherwise.
    if (fadeInSeconds + fadeOutSeconds > length)
    {
        if (keepFadeIn)
            fadeOutSeconds = juce::jmax (length - fadeInSeconds, 0.0);
        else
            fadeInSeconds = juce::jmax (length - fadeOutSeconds, 0.0);
    }
    return fadeInSeconds + fadeOutSeconds;
}

double AudioClipInfo::trimEnd (double newDuration, double sourceLength, double minLength)
{
    minLength = juce::jmax (minLength, 0.005);
    double d = juce::jmax (newDuration, minLength);
    // A source length of 0 or less sets no upper limit; the minimum length wins over the source's
    // end.
    if (sourceLength > 0.0)
        d = juce::jmin (d, juce::jmax (sourceLength - juce::jmax (sourceOffsetSeconds, 0.0), minLength));
    durationSeconds = d;
    return clampFades (d, false);
}

double AudioClipInfo::trimStart (double newStartBeat, double bpm, double sourceLength, double minLength)
{
    const double spb = 60.0 / normalisedBpm (bpm);
    minLength = juce::jmax (minLength, 0.005);
    const double dur = juce::jmax (durationSeconds, minLength);

    // Moving left stops at the source's start or at beat 0, whichever comes first. At 120 BPM a
    // clip at beat 4 with offset 1 s, dragged to beat 0, asks for -2 s but gets -1 s and lands on
    // beat 2.
    const double lowest = -juce::jmin (juce::jmax (sourceOffsetSeconds, 0.0), startBeats * spb);
    const double shift = juce::jlimit (juce::jmin (lowest, 0.0), juce::jmax (dur - minLength, 0.0),
                                       (newStartBeat - startBeats) * spb);

    sourceOffsetSeconds = juce::jmax (sourceOffsetSeconds + shift, 0.0);
    durationSeconds = juce::jmax (dur - shift, minLength);
    if (sourceLength > 0.0)
        durationSeconds = juce::jmin (durationSeconds, juce::jmax (sourceLength - sourceOffsetSeconds, minLength));
    startBeats = juce::jmax (startBeats + shift / spb, 0.0);
    return clampFades (durationSeconds, true);
}

bool isSamePath (const juce::String& a, const juce::String& b)
{
    if (a == b)
        return true;
    // Relative paths match by text alone.
    if (a.isEmpty() || b.isEmpty() || ! juce::File::isAbsolutePath (a) || ! juce::File::isAbsolutePath (b))
        return false;
    // Linux disks are case-sensitive: "Kick.wav" is another file than "kick.wav".
    return juce::File (a).getFullPathName() == juce::File (b).getFullPathName();
}

juce::String makeClipId()
{
    return juce::Uuid().toString();
}
} // namespace hxv
