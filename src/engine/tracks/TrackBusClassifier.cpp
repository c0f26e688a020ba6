/*
 * Sorts a track by searching its joined name and instrument id for keywords, and maps the
 * resulting role to a bus number.
 */
#include "engine/tracks/TrackBusClassifier.h"
#include "engine/tracks/WordLists.h"

namespace hxv
{
using wordlists::containsAny;

juce::String classifyTrackBus (int trackIndex, const juce::String& name, const juce::String& instrumentId)
{
    if (trackIndex == 9)
        return "drums";

    const auto text = (name + " " + instrumentId).toLowerCase();
    const auto drumText = containsAny (text, { "drum", "kit", "perc", "hat", "snare", "kick" });
    const auto bassText = containsAny (text, { "bass", "sub_bass", "808_sub", "moog_sub", "upright" });

    // Drum words outrank bass words, so "Kick Bass" is "drums"; the two GM words are weaker, so
    // "gm_808_sub" is "bass".
    if (! drumText && ! containsAny (text, { "gm_808", "gm_acoustic" }))
        return bassText ? "bass" : "melodic";

    return bassText && ! drumText ? "bass" : "drums";
}

int busIndexForRole (const juce::String& role)
{
    const auto lower = role.trim().toLowerCase();

    if (lower == "drums")
        return 0;
    if (lower == "bass")
        return 1;
    if (lower == "melodic")
        return 2;

    return -1;
}
} // namespace hxv
