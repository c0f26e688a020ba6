#include "backend/OscChunkStore.h"

#include <gtest/gtest.h>

TEST (OscChunkStore, ReassemblesPartsInAnyOrderOnce)
{
    OscChunkStore store;
    EXPECT_FALSE (store.addPart ("/agent/reply|m1", 2, 3, "C", 0));
    EXPECT_FALSE (store.addPart ("/agent/reply|m1", 0, 3, "A", 1));
    EXPECT_FALSE (store.addPart ("/agent/reply|m1", 0, 3, "X", 2)); // a repeat changes nothing
    const auto joined = store.addPart ("/agent/reply|m1", 1, 3, "B", 3);
    ASSERT_TRUE (joined.has_value());
    EXPECT_EQ (*joined, "ABC");
    EXPECT_EQ (store.size(), 0u);

    // A part arriving after its message completed starts a new buffer that waits for the rest.
    EXPECT_FALSE (store.addPart ("/agent/reply|m1", 1, 3, "B", 4));
    EXPECT_TRUE (store.contains ("/agent/reply|m1"));
}

TEST (OscChunkStore, ExpansionFormReplacesRepeatedParts)
{
    OscChunkStore store (true);
    EXPECT_FALSE (store.addPart ("e1", 0, 2, "old", 0));
    EXPECT_FALSE (store.addPart ("e1", 0, 2, "new", 1));
    EXPECT_EQ (store.addPart ("e1", 1, 2, "!", 2).value_or ("none"), "new!");
}

TEST (OscChunkStore, DropsPartsOutsideTheLimits)
{
    const std::pair<int, int> badParts[] = { { 0, 0 }, { 0, 513 }, { -1, 3 }, { 3, 3 }, { 0, -5 },
                                             { 0, 2147483647 } };

    for (const auto& [index, count] : badParts)
    {
        SCOPED_TRACE (juce::String (index) + " of " + juce::String (count));
        OscChunkStore store;
        EXPECT_FALSE (store.addPart ("k", index, count, "x", 0));
        EXPECT_EQ (store.size(), 0u);
    }

    OscChunkStore store;
    EXPECT_FALSE (store.addPart ("", 0, 1, "x", 0));
    EXPECT_EQ (store.addPart ("k", 0, 1, "single", 0).value_or ("none"), "single");
    EXPECT_FALSE (store.addPart ("k", 0, 512, "x", 0));
}

TEST (OscChunkStore, ANewPartCountRestartsTheSeries)
{
    OscChunkStore store;
    EXPECT_FALSE (store.addPart ("k", 0, 2, "a", 0));
    EXPECT_FALSE (store.addPart ("k", 0, 3, "x", 1));
    EXPECT_FALSE (store.addPart ("k", 1, 3, "y", 2));
    EXPECT_EQ (store.addPart ("k", 2, 3, "z", 3).value_or ("none"), "xyz");
}

TEST (OscChunkStore, EvictsTheLeastRecentlyUpdatedPastThirtyTwo)
{
    OscChunkStore store;

    // All at the same time: the tie goes by arrival, so "m0" is the oldest; touching it saves it.
    for (int i = 0; i < 32; ++i)
        store.addPart ("m" + std::to_string (i), 0, 2, "a", 100);

    store.addPart ("m0", 0, 2, "a", 100);
    store.addPart ("m32", 0, 2, "a", 100);

    EXPECT_EQ (store.size(), 32u);
    EXPECT_TRUE (store.contains ("m0"));
    EXPECT_FALSE (store.contains ("m1"));
    EXPECT_TRUE (store.contains ("m32"));
}

TEST (OscChunkStore, ForgetsMessagesIdleForMoreThanFifteenSeconds)
{
    OscChunkStore store;
    store.addPart ("old", 0, 2, "a", 0);
    store.addPart ("fresh", 0, 2, "a", 10000);

    store.addPart ("other", 0, 2, "a", 15000);
    EXPECT_TRUE (store.contains ("old")); // exactly 15 s is not stale yet

    store.addPart ("other", 0, 2, "a", 15001);
    EXPECT_FALSE (store.contains ("old"));
    EXPECT_TRUE (store.contains ("fresh"));

    // The buffer a part belongs to is never dropped as stale by its own part.
    EXPECT_EQ (store.addPart ("fresh", 1, 2, "b", 40000).value_or ("none"), "ab");
    EXPECT_FALSE (store.contains ("other"));
}
