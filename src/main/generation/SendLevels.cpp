/*
 * Works out how much of a track goes to the reverb send, and which reverb settings suit a genre. A
 * track is sorted into a kind by name, channel and program; the kind gives a base level, which the
 * genre then scales. Genres are matched as lower-case substrings in a fixed order, so the first
 * list that matches decides.
 */
#include "main/generation/SendLevels.h"

#include "engine/tracks/TrackBusClassifier.h"
#include "engine/tracks/TrackRoles.h"

namespace
{
enum class TrackKind
{
    drums,
    bass,
    strings,
    choir,
    sustained,
    brass,
    woodwinds,
    lead,
    other
};

// The comparison is case-sensitive; the callers pass text already in lower case.
bool containsAny (const juce::String& text, std::initializer_list<const char*> words)
{
    for (auto* word : words)
        if (text.contains (word))
            return true;

    return false;
}

// Programs are General MIDI numbers counted from zero. Numbers in no range, such as 0 or 55, fall
// through to other.
TrackKind kindFromProgram (int program)
{
    if (program >= 32 && program <= 39)
        return TrackKind::bass;
    if (program >= 40 && program <= 51)
        return TrackKind::strings;
    if (program >= 52 && program <= 54)
        return TrackKind::choir;
    if (program >= 56 && program <= 63)
        return TrackKind::brass;
    if (program >= 64 && program <= 79)
        return TrackKind::woodwinds;
    if (program >= 80 && program <= 87)
        return TrackKind::lead;
    // The two organ programs 19 and 20 hold their notes like the pads, so they share the pads'
    // level.
    if ((program >= 88 && program <= 95) || program == 19 || program == 20)
        return TrackKind::sustained;
    if (program >= 112 && program <= 119)
        return TrackKind::drums;

    return TrackKind::other;
}

TrackKind classify (const juce::String& name, int program, int channel)
{
    // The name wins over the program, since generated tracks are named after their part.
    if (hxv::classifyTrackBus (channel == 9 ? 9 : -1, name, {}) == "drums")
        return TrackKind::drums;
    // The channel is withheld here, so the name alone decides on bass.
    if (hxv::classifyTrackBus (-1, name, {}) == "bass")
        return TrackKind::bass;

    // The order matters: a name that has two of these roles gets the kind listed first.
    for (const auto& [role, kind] : { std::pair { "choir", TrackKind::choir },
                                      std::pair { "strings", TrackKind::strings },
                                      std::pair { "pad", TrackKind::sustained },
                                      std::pair { "brass", TrackKind::brass },
                                      std::pair { "woodwinds", TrackKind::woodwinds },
                                      std::pair { "lead", TrackKind::lead } })
        if (hxv::trackHasRole (name, {}, role))
            return kind;

    // Programs outside 0 to 127, such as -1, count as other.
    return juce::isPositiveAndBelow (program, 128) ? kindFromProgram (program) : TrackKind::other;
}

float baseLevel (TrackKind kind)
{
    switch (kind)
    {
        case TrackKind::drums:     return 0.08f;
        case TrackKind::bass:      return 0.02f;
        case TrackKind::strings:   return 0.28f;
        case TrackKind::choir:     return 0.32f;
        case TrackKind::sustained: return 0.30f;
        case TrackKind::brass:     return 0.18f;
        case TrackKind::woodwinds: return 0.20f;
        case TrackKind::lead:      return 0.18f;
        case TrackKind::other:     break;
    }

    return 0.16f;
}

/** Film and ambient music is played wet, club music dry. */
float genreWetness (const juce::String& genre)
{
    if (containsAny (genre, { "cinematic", "classical", "orchestral", "film", "symphon", "ambient" }))
        return 1.4f;
    // Tested before the club genres, so "trap_soul" matches "soul" and gets 1.1 and not the 0.75
    // of "trap".
    if (containsAny (genre, { "jazz", "rnb", "r_b", "soul", "lofi", "lo_fi" }))
        return 1.1f;
    if (containsAny (genre, { "trap", "drill", "hip_hop", "hip hop", "boom_bap", "house", "techno", "edm", "dubstep" }))
        return 0.75f;

    return 1.0f;
}
} // namespace

SendReverbProfile sendReverbProfileForGenre (const juce::String& genreText)
{
    const auto genre = genreText.trim().toLowerCase();

    if (containsAny (genre, { "cinematic", "classical", "orchestral", "film_score", "film score", "symphon" }))
        return { 0.78f, 0.42f };
    // Here "trap_soul" is listed in full, while plain "trap" matches nothing and gets the default
    // profile.
    if (containsAny (genre, { "ambient", "trap_soul", "trap soul" }))
        return { 0.76f, 0.40f };
    if (containsAny (genre, { "jazz", "rnb", "r_b", "neo_soul", "neo soul", "lofi", "lo_fi", "ethiopian" }))
        return { 0.58f, 0.48f };

    return {};
}

// Strings in a cinematic song get 0.28 * 1.4 = 0.392. The results run from 0.015 for bass in club
// music to 0.448 for a choir in film music, so they stay below 1 without a clamp; keep that in
// mind when raising a factor.
float sendLevelForTrack (const juce::String& genre, const juce::String& trackName, int program, int channel)
{
    return baseLevel (classify (trackName, program, channel)) * genreWetness (genre.trim().toLowerCase());
}
