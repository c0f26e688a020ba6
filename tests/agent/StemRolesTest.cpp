/*
 * Pins how free-form track names turn into stem roles. A table drives the inference for single
 * names, a few direct calls check how a role's spelling is normalised, and the second test
 * collects the roles of a whole project. An empty string stands for no role throughout.
 */
#include "agent/StemRoles.h"

#include <gtest/gtest.h>

TEST (StemRoles, TrackNamesGiveTheirRoles)
{
    struct Case
    {
        const char* name;
        const char* role;
    };
    const Case cases[] = {
        { "Drums", "Drums" },          { "808 Sub", "Bass" },          { "Track 3", "" },
        { "Audio 12", "" },            { "Track Piano", "Keys" },      { "Master", "" },
        { "Lead (vox)", "Vocals" },    { "Stem (marimba)", "Marimba" }, { "gtr: clean", "Guitar" },
        { "Warm Pad", "Pad" },         { "Rhodes", "Keys" },           { "Solo Synth", "Lead" },
        { "Analog synth", "Lead" },    { "Cello section", "Strings" }, { "", "" },
        { "something else", "" },      { "Trumpets", "Brass" },        { "choir", "Vocals" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (inferStemRoleFromTrackName (c.name), c.role);
    }

    // Surrounding blanks and letter case do not count, and a name of blanks alone gives the empty
    // role.
    EXPECT_EQ (canonicalStemRole (" PERC "), "Drums");
    EXPECT_EQ (canonicalStemRole ("mARIMBA"), "Marimba");
    EXPECT_EQ (canonicalStemRole ("  "), "");
}

TEST (StemRoles, TheProjectsRolesComeInTheirFixedOrderEachOnce)
{
    // Kick and Snare fold into one Drums entry and the second Marimba is dropped. Bass follows
    // Vocals in the input but precedes it in the result, so input order has no influence.
    EXPECT_EQ (collectStemRoles ({ "Stem (marimba)", "Vocals", "Kick", "Snare", "Bass", "Track 2", "Pad (Marimba)" }),
               juce::StringArray ({ "Drums", "Bass", "Vocals", "Marimba" }));
    EXPECT_TRUE (collectStemRoles ({ "Track 1", "Master" }).isEmpty());
}
