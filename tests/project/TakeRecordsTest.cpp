/*
 * Checks take records in memory and their form in the project tree. getTakes() holds a map from
 * track index to a TrackTakes set. rebuildTakeMap() fills that map from the TAKES node, and
 * syncTakeMapToTree() writes it back. The tests build one side by hand, make the call and inspect
 * the other side, including defaults for missing or out-of-range values.
 */
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "project/TakeRecords.h"

#include <gtest/gtest.h>

namespace IDs = Project::IDs;

namespace
{
TEST (TakeRecords, TakeIdsArePaddedToThreeDigits)
{
    // Three digits are a minimum width, so 1234 keeps all four.
    const std::pair<int, const char*> cases[] = { { 1, "take_001" }, { 42, "take_042" }, { 1234, "take_1234" } };

    for (auto [number, expected] : cases)
    {
        SCOPED_TRACE (number);
        EXPECT_EQ (Project::makeTakeId (number), juce::String (expected));
    }
}

TEST (TakeRecords, SortingKeepsArrivalOrderOfEqualNumbers)
{
    Project::TrackTakes takes;

    // The two takes numbered 2 arrive as b1, then b2. A sort that is not stable could swap them.
    for (auto [number, id] : { std::pair { 3, "c" }, std::pair { 1, "a" }, std::pair { 2, "b1" }, std::pair { 2, "b2" } })
    {
        Project::TakeEntry entry;
        entry.takeNumber = number;
        entry.takeId = id;
        takes.takes.push_back (entry);
    }

    takes.sortTakes();

    std::vector<juce::String> ids;
    for (auto& take : takes.takes)
        ids.push_back (take.takeId);

    EXPECT_EQ (ids, (std::vector<juce::String> { "a", "b1", "b2", "c" }));
}

juce::ValueTree makeTakeItem (const juce::var& number, const juce::var& rating)
{
    juce::ValueTree item (IDs::TAKE_ITEM);
    // A void argument leaves the property out, so the reader's default can be tested.
    if (! number.isVoid())
        item.setProperty (IDs::takeNumber, number, nullptr);
    if (! rating.isVoid())
        item.setProperty (IDs::takeRating, rating, nullptr);
    return item;
}

TEST (TakeRecords, TakeMapIsReadFromTheTreeWithDefaults)
{
    Project::ProjectState state;

    juce::ValueTree takes (IDs::TAKES);
    juce::ValueTree track (IDs::TAKE_TRACK);
    track.setProperty (IDs::trackIndex, 1, nullptr);
    track.setProperty (IDs::baseName, "Lead", nullptr);
    track.setProperty (IDs::activeTakeNumber, 7, nullptr); // no such take: falls back to the first
    track.appendChild (makeTakeItem (3, "5"), nullptr);
    auto second = makeTakeItem ({}, -4); // number missing: take 1
    juce::ValueTree note (IDs::NOTE);
    // Only a negative length is stored. The note must read back as number 60 with velocity 100,
    // and its length is raised to 0.
    note.setProperty (IDs::l, -2.0, nullptr);
    second.appendChild (note, nullptr);
    track.appendChild (second, nullptr);
    track.appendChild (makeTakeItem (0, {}), nullptr); // raised to 1, after the other take 1
    takes.appendChild (track, nullptr);

    juce::ValueTree skipped (IDs::TAKE_TRACK); // no trackIndex
    skipped.appendChild (makeTakeItem (1, 0), nullptr);
    takes.appendChild (skipped, nullptr);
    state.tree.appendChild (takes, nullptr);

    state.getTakes().rebuildTakeMap();

    ASSERT_EQ (state.getTakes().getMap().size(), 1u);
    const auto& set = state.getTakes().getMap().at (1);
    EXPECT_EQ (set.displayName, "Track 2"); // from the TRACK with that index
    EXPECT_EQ (set.activeTakeNumber, 1);
    ASSERT_EQ (set.takes.size(), 3u);
    // Ratings are limited to -1 to 1, so -4 becomes -1 and the text "5" of the other take becomes
    // 1.
    EXPECT_EQ (set.takes[0].takeRating, -1);
    EXPECT_EQ (set.takes[0].takeId, "take_001");
    ASSERT_EQ (set.takes[0].notes.size(), 1u);
    EXPECT_EQ (set.takes[0].notes[0].noteNumber, 60);
    EXPECT_EQ (set.takes[0].notes[0].velocity, 100);
    EXPECT_EQ (set.takes[0].notes[0].lengthBeats, 0.0);
    // The stored 0 was raised to 1 and ties with the take before it; the stable sort keeps it
    // second.
    EXPECT_EQ (set.takes[1].takeNumber, 1);
    EXPECT_EQ (set.takes[1].midiChannel, -1);
    EXPECT_EQ (set.takes[2].takeNumber, 3);
    EXPECT_EQ (set.takes[2].takeRating, 1);
}

TEST (TakeRecords, TakeMapWrittenToTheTreeReadsBackTheSame)
{
    Project::ProjectState state;
    Project::TrackTakes set;
    set.baseName = "Bass";
    set.displayName = "Bass line";
    set.activeTakeNumber = 2;

    for (int number = 1; number <= 2; ++number)
    {
        Project::TakeEntry take;
        take.takeNumber = number;
        take.takeId = Project::makeTakeId (number);
        take.originalTrackName = "Bass_take_" + juce::String (number);
        take.takeRating = number == 2 ? 1 : 0;
        take.midiChannel = 3;
        // Take 2 gets note number 40 + 2 = 42 at beat 0.5 * 2 = 1.0, the values checked after the
        // round trip.
        take.notes.push_back ({ 40 + number, 0.5 * number, 0.25, 90 });
        set.takes.push_back (take);
    }

    // The key is the track index. getMap() gives access to the live map, so this assignment is
    // what the sync writes.
    state.getTakes().getMap()[2] = set;
    state.getTakes().syncTakeMapToTree();
    ASSERT_TRUE (state.tree.getChildWithName (IDs::TAKES).isValid());
    // TAKES goes in as the last child, so the order of the default children is not disturbed.
    EXPECT_EQ (state.tree.indexOf (state.tree.getChildWithName (IDs::TAKES)), state.tree.getNumChildren() - 1);

    // With the map emptied, everything read below must come from the tree.
    state.getTakes().getMap().clear();
    state.getTakes().rebuildTakeMap();
    ASSERT_EQ (state.getTakes().getMap().count (2), 1u);
    const auto& read = state.getTakes().getMap().at (2);
    EXPECT_EQ (read.displayName, "Bass line");
    EXPECT_EQ (read.activeTakeNumber, 2);
    ASSERT_EQ (read.takes.size(), 2u);
    EXPECT_EQ (read.takes[1].originalTrackName, "Bass_take_2");
    EXPECT_EQ (read.takes[1].takeRating, 1);
    EXPECT_EQ (read.takes[1].notes[0].noteNumber, 42);
    EXPECT_DOUBLE_EQ (read.takes[1].notes[0].startBeats, 1.0);

    state.getTakes().getMap().clear();
    // Syncing an empty map removes the TAKES node and leaves no empty one behind.
    state.getTakes().syncTakeMapToTree();
    EXPECT_FALSE (state.tree.getChildWithName (IDs::TAKES).isValid());
}
} // namespace
