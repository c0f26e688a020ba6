/*
 * Checks the functions that turn a TRACK node into an engine slot, a MIDI channel and a channel to
 * play on. One table of detached nodes drives a single loop. Each row gives the expected answer of
 * all four functions, so their differences on the same node can be read across it.
 */
#include "project/Identifiers.h"
#include "project/ProjectTree.h"

#include <gtest/gtest.h>

namespace
{
namespace IDs = Project::IDs;

struct ChannelCase
{
    const char* what;
    juce::ValueTree track;
    int fallback;
    // -1 means the node has no slot. The fallback is not passed to this lookup.
    int engineSlot;
    int midiChannel;
    int playChannel;
    bool drums;
};

juce::ValueTree trackNode (const juce::var& channel, const juce::var& index, const char* type = Project::midiTrackType)
{
    juce::ValueTree track (IDs::TRACK);
    track.setProperty (IDs::trackType, type, nullptr);

    if (! channel.isVoid())
        track.setProperty (IDs::midiChannel, channel, nullptr);

    if (! index.isVoid())
        track.setProperty (IDs::index, index, nullptr);

    return track;
}

TEST (TrackChannel, SlotAndChannelOfEachKindOfTrack)
{
    const juce::var none;
    juce::ValueTree note (IDs::NOTE);
    note.setProperty (IDs::midiChannel, 4, nullptr);

    // The slot is the channel, else the index, else -1, and audio tracks have none. The MIDI
    // channel is the stored one, else the fallback, and is not limited. The play channel is that
    // result limited to 0 to 15, so a fallback of 40 plays on 15 and -1 on 0.
    const ChannelCase cases[] = {
        { "channel and index", trackNode (3, 5), 7, 3, 3, 3, false },
        { "drum channel", trackNode (9, 2), 7, 9, 9, 9, true },
        { "channel read back from a file", trackNode ("9", "2"), 7, 9, 9, 9, true },
        { "channel 0 is a channel", trackNode (0, 5), 7, 0, 0, 0, false },
        { "index only", trackNode (none, 5), 7, 5, 7, 7, false },
        { "index 9 without a channel is no drum track", trackNode (none, 9), 9, 9, 9, 9, false },
        { "neither", trackNode (none, none), 7, -1, 7, 7, false },
        { "neither, negative fallback", trackNode (none, none), -1, -1, -1, 0, false },
        { "fallback past the last channel", trackNode (none, 3), 40, 3, 40, 15, false },
        { "audio track", trackNode (2, 4, Project::audioTrackType), 7, -1, 2, 2, false },
        { "audio track without a channel", trackNode (none, 4, Project::audioTrackType), 7, -1, 7, 7, false },
        { "channel past 15", trackNode (20, 1), 7, 20, 20, 15, false },
        { "negative channel", trackNode (-3, 1), 7, -3, -3, 0, false },
        { "not a track", note, 7, -1, 4, 4, false },
        { "invalid tree", juce::ValueTree(), 6, -1, 6, 6, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (Project::trackEngineSlot (c.track), c.engineSlot);
        EXPECT_EQ (Project::trackMidiChannel (c.track, c.fallback), c.midiChannel);
        EXPECT_EQ (Project::trackPlayChannel (c.track, c.fallback), c.playChannel);
        EXPECT_EQ (Project::isDrumChannelTrack (c.track), c.drums);
    }
}
} // namespace
