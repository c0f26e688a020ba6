/*
 * Checks how many device inputs a track's channel and stereo settings ask for, and the wording of
 * the ready message.
 */
#include "project/Identifiers.h"
#include "ui/arrangement/AudioInputRequest.h"

#include <gtest/gtest.h>

namespace
{
namespace IDs = Project::IDs;

TEST (AudioInputRequest, AsksForEnoughChannelsForTheTracksInput)
{
    struct Case
    {
        juce::var channel, stereo;
        int expected;
    };
    // Channels count from zero: 3 needs 4 inputs, or 5 with its stereo partner. Negative or
    // non-numeric channels count as 0, and results stop at 16 even for the largest int.
    const Case cases[] = {
        { 3, true, 5 },     { 3, false, 4 },   { -2, false, 1 }, { -2, true, 2 },     { {}, {}, 1 },
        { 15, true, 16 },   { 2147483647, true, 16 },           { "abc", false, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.channel.toString() << " stereo " << c.stereo.toString());
        juce::ValueTree track (IDs::TRACK);
        // A void value leaves the property unset, which differs from storing a zero.
        if (! c.channel.isVoid())
            track.setProperty (IDs::inputChannel, c.channel, nullptr);
        if (! c.stereo.isVoid())
            track.setProperty (IDs::stereoInput, c.stereo, nullptr);
        EXPECT_EQ (UI::requiredInputChannelsFor (track), c.expected);
    }

    EXPECT_EQ (UI::requiredInputChannelsFor ({}), 1);
}

TEST (AudioInputRequest, ReadyTextNamesTheDeviceAndTheRoundTrip)
{
    EXPECT_EQ (UI::formatAudioInputReady ("USB Audio", 11.61), "Audio input ready: USB Audio (11.6 ms round-trip)");
    EXPECT_EQ (UI::formatAudioInputReady ({}, 5.0), "Audio input ready (5.0 ms round-trip)");
}
} // namespace
