/*
 * Runs small tables through two functions: one picks a bus from a track's index, name and
 * instrument id, the other turns a role text into a bus number.
 */
#include "engine/tracks/TrackBusClassifier.h"

#include <gtest/gtest.h>

TEST (TrackBusClassifier, PlacesTracksOnTheirBus)
{
    struct Case { int index; const char* name; const char* instrumentId; const char* bus; };
    // Index 9 makes even Strings a drum track, while index 1 leaves it melodic. A drum word beats
    // a bass word, so Bass Drum and Kick and Bass go to drums.
    const Case cases[] = {
        { 9, "Strings", "", "drums" },
        { 2, "808 Sub", "analog:moog_sub_bass", "bass" },
        { 2, "Bass Drum", "", "drums" },
        { 2, "Kick and Bass", "", "drums" },
        { 4, "Lead", "studio:gm_808_drum_kit", "drums" },
        { 4, "808 Bass", "gm_808_thing", "bass" },
        { 0, "Piano", "default_sine", "melodic" },
        { 1, "Strings", "", "melodic" },
        { 3, "Bass Line", "default_sine", "bass" },
        { 3, "Upright", "", "bass" },
        { 5, "Hi Hat", "", "drums" },
        { -1, "Strings", "", "melodic" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.index) + " " + c.name + " " + c.instrumentId);
        EXPECT_EQ (hxv::classifyTrackBus (c.index, c.name, c.instrumentId), juce::String (c.bus));
    }
}

TEST (TrackBusClassifier, MapsRoleTextsToBusIndices)
{
    struct Case { const char* role; int index; };
    // Role texts are trimmed and compared without case; an unknown or empty one gives -1.
    const Case cases[] = { { "drums", 0 }, { "  Bass  ", 1 }, { "MELODIC", 2 }, { "keys", -1 }, { "", -1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.role);
        EXPECT_EQ (hxv::busIndexForRole (c.role), c.index);
    }
}
