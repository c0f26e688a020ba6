/*
 * Checks how genre and instrument decide the reverb: exact room and damping values for each genre
 * family, but only the ordering of the send levels, so those can be retuned without touching the
 * tests.
 */
#include "main/generation/SendLevels.h"

#include <gtest/gtest.h>

TEST (SendLevels, ReverbProfileFollowsTheGenreFamily)
{
    struct Case
    {
        const char* genre;
        float room, damping;
    };

    // Spaces, capitals and underscores must not matter. "trap_soul" gets the ambient values, not
    // those of "trap", so the longer name has to be recognised first. An empty genre shares the
    // values of "trap".
    const Case cases[] = {
        { "  Cinematic_Trailer ", 0.78f, 0.42f },
        { "film score", 0.78f, 0.42f },
        { "ambient", 0.76f, 0.40f },
        { "trap_soul", 0.76f, 0.40f },
        { "lofi", 0.58f, 0.48f },
        { "ethiopian_jazz", 0.58f, 0.48f },
        { "trap", 0.50f, 0.52f },
        { "", 0.50f, 0.52f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.genre);
        const auto profile = sendReverbProfileForGenre (c.genre);
        EXPECT_FLOAT_EQ (profile.roomSize, c.room);
        EXPECT_FLOAT_EQ (profile.damping, c.damping);
    }
}

TEST (SendLevels, SustainedPartsGetMoreReverbThanTheRhythmSection)
{
    for (const auto* genre : { "lofi", "cinematic", "trap", "pop" })
    {
        SCOPED_TRACE (genre);
        const auto drums = sendLevelForTrack (genre, "Drums", 0, 9);
        const auto bass = sendLevelForTrack (genre, "Bass", 33, 1);
        const auto pad = sendLevelForTrack (genre, "Pad", 89, 4);
        // The name says nothing about the part, so the level has to follow from the numbers.
        const auto strings = sendLevelForTrack (genre, "Track 5", 48, 5);

        EXPECT_LT (bass, drums);
        EXPECT_LT (drums, pad);
        EXPECT_LT (drums, strings);
        EXPECT_GE (bass, 0.0f);
        EXPECT_LE (pad, 1.0f);
    }

    EXPECT_GT (sendLevelForTrack ("cinematic", "Pad", 89, 4), sendLevelForTrack ("trap", "Pad", 89, 4));
}
