/*
 * Checks the text rules for take names: splitting a name into base and number, reducing a name to
 * a key or role word, and removing bracketed text. Every case is a plain input with its expected
 * result. Parsing answers through two out parameters, which are checked after a refusal too.
 */
#include "project/TakeNames.h"

#include <gtest/gtest.h>

namespace
{
TEST (TakeNames, ParseTakeName)
{
    struct Case
    {
        const char* name;
        bool accepted;
        const char* base;
        int number;
    };
    const Case cases[] = {
        { "bass_take_010", true, "bass", 10 },
        { "Lead_take_2", true, "Lead", 2 },
        { "bass_TAKE_010", true, "bass", 10 },
        { "  Keys [alt]_take_3  ", true, "Keys [alt]", 3 },
        { "a_take_1", true, "a", 1 },   // eight characters
        { "x_take_0", false, "", 0 },   // take 0 does not exist
        { "_take_3", false, "", 0 },    // seven characters
        { " _take_12", false, "", 0 },  // no base
        { "bass_take_", false, "", 0 }, // no number
        { "bass-take-2", false, "", 0 },
        { "bass_take_99999999999", false, "", 0 }, // does not fit an int
        { "bass_take_0000000004", true, "bass", 4 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Both outputs start with marker values, so a refused name must leave them unwritten.
        // Resetting them to empty or 0 would fail.
        juce::String base ("untouched");
        int number = -7;
        EXPECT_EQ (Project::parseTakeName (c.name, base, number), c.accepted);
        EXPECT_EQ (base, c.accepted ? juce::String (c.base) : juce::String ("untouched"));
        EXPECT_EQ (number, c.accepted ? c.number : -7);
    }
}

TEST (TakeNames, KeysRolesAndBrackets)
{
    // The key is lower case and ends before the first bracket or colon, unless the bracket opens
    // the name.
    EXPECT_EQ (Project::takeNameKey ("Lead Synth (Take 2)"), "lead synth");
    EXPECT_EQ (Project::takeNameKey ("Bass: Sub [x]"), "bass");
    EXPECT_EQ (Project::takeNameKey ("(intro) Pad"), "(intro) pad");

    EXPECT_EQ (Project::takeRoleWord ("piano"), "keys");
    EXPECT_EQ (Project::takeRoleWord ("808"), "bass");
    EXPECT_EQ (Project::takeRoleWord ("percussion"), "drums");
    EXPECT_EQ (Project::takeRoleWord ("Piano"), "Piano"); // whole word, case counts
    EXPECT_EQ (Project::takeRoleWord ("lead vox"), "lead vox");

    EXPECT_EQ (Project::stripBracketedText ("Keys [a [b]]"), "Keys");
    EXPECT_EQ (Project::stripBracketedText ("a]b"), "ab");
    // Only the bracketed part goes; the spaces on both sides stay.
    EXPECT_EQ (Project::stripBracketedText ("a [x] b"), "a  b");
}
} // namespace
