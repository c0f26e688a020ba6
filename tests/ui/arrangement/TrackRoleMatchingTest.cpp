/*
 * Checks which tracks a request such as "bass" or a plain track name picks. A role can be declared
 * in the track's name, in brackets or before a colon; otherwise it is read from the words of the
 * name. One function takes a name and a list of requests, the other compares two roles and is told
 * whether the track's role was declared.
 */
#include "ui/arrangement/TrackRoleMatching.h"

#include <gtest/gtest.h>

namespace
{
struct RoleCase
{
    const char* trackName;
    const char* requested;
    bool matches;
};

TEST (TrackRoleMatching, RolesAndNamesPickTheTracksARequestMeans)
{
    // A declared role outranks the other words: "Lead Gtr (rhythm guitar)" is a guitar and no
    // lead, while "Lead Guitar" is a lead. A request that names no role matches as part of the
    // name, so "Track 3" also picks "track 30".
    const RoleCase cases[] = {
        { "Electric Piano", "keys", true },
        { "Rhodes (keys)", "keys", true },
        { "Pad Keys", "keys", false },
        { "Sub Drop", "bass", true },
        { "808 Bass", "bass", true },
        { "Lead Gtr (rhythm guitar)", "lead", false },
        { "Lead Gtr (rhythm guitar)", "guitar", true },
        { "Lead Guitar", "lead", true },
        { "Bass: 808 line", "drums", false },
        { "Bass: 808 line", "bass", true },
        { "Strings (Ensemble): main", "strings", false },
        { "Atmos", "pads", true },
        { "Fx (Atmos)", "pads", false },
        { "Track 3", "Track 3", true },
        { "track 30", "Track 3", true },
        { "  Drum Kit ", " DRUMS ", true },
        { "Hi Hats", "percussion", true },
        { "Warm Pad", "lead", false },
        { "Synth", "lead", true },
        { "Synth Bass", "lead", false },
        { "Brass Stabs", "melody", true },
        { "Rhythm Guitar", "lead", false },
        { "Choir", "vox", true },
        { "Cello Section", "string", true },
        { "Trumpet", "horns", true },
        { "Organ", "chords", true },
        { "Violins", "harmony", false },
        { "Warm Strings", "harmony", true },
        { "Noise", "bass", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.trackName) + " <- " + c.requested);
        EXPECT_EQ (UI::trackMatchesRequestedNames (c.trackName, juce::StringArray (c.requested)), c.matches);
    }
}

TEST (TrackRoleMatching, EmptyListMatchesAllAndBlankEntriesMatchNothing)
{
    EXPECT_TRUE (UI::trackMatchesRequestedNames ("Anything", {}));
    // Blank entries match nothing, yet the list still counts as filled, so it does not fall back
    // to matching every track.
    EXPECT_FALSE (UI::trackMatchesRequestedNames ("Anything", juce::StringArray ("", "  ")));
    EXPECT_TRUE (UI::trackMatchesRequestedNames ("808 Bass", juce::StringArray ("keys", "bass")));
}

TEST (TrackRoleMatching, LooseGuitarCountsAsLeadButNotWhenItIsTheDeclaredRole)
{
    // The requested role comes first, then the track's own. The flag turns off the loose pairings,
    // as "Atmos" and "Fx (Atmos)" show for pads in the table above.
    EXPECT_TRUE (UI::trackRoleMatches ("lead", "guitar", false));
    EXPECT_FALSE (UI::trackRoleMatches ("lead", "guitar", true));
    EXPECT_TRUE (UI::trackRoleMatches ("pads", "texture", false));
    EXPECT_FALSE (UI::trackRoleMatches ("pads", "texture", true));
}
} // namespace
