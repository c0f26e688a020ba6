#include "backend/OscChunkStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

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

TEST (OscChunkStore, HoldsAtMostItsByteBoundAndStillTakesARealReply)
{
    const auto bigPart = juce::String::repeatedString ("x", 60000);
    const auto realPart = juce::String::repeatedString ("r", 8000);
    OscChunkStore store;
    size_t most = 0;

    // Parts of datagram size for replies that never finish, as a flood would send them.
    for (int message = 0; message < 32; ++message)
        for (int index = 0; index < 8; ++index)
        {
            EXPECT_FALSE (store.addPart ("flood" + std::to_string (message), index, 512, bigPart, 0));
            most = std::max (most, store.storedBytes());
        }

    EXPECT_LE (most, OscChunkStore::maxStoredBytes);
    EXPECT_GT (most, OscChunkStore::maxStoredBytes - 120000) << "the bound, not the count, limited the flood";

    // The largest reply the backend sends (512 parts of 8000 bytes) still completes, the oldest
    // unfinished ones giving way.
    std::optional<juce::String> joined;

    for (int index = 0; index < 512; ++index)
    {
        joined = store.addPart ("real", index, 512, realPart, 1);
        most = std::max (most, store.storedBytes());
    }

    ASSERT_TRUE (joined.has_value());
    EXPECT_EQ (joined->length(), 512 * 8000);
    EXPECT_LE (most, OscChunkStore::maxStoredBytes);
    EXPECT_FALSE (store.contains ("flood0"));
    EXPECT_TRUE (store.contains ("flood31"));
}

TEST (OscChunkStore, AReplyLargerThanTheBoundNeverCompletes)
{
    const auto bigPart = juce::String::repeatedString ("x", 60000);

    for (const bool replaceRepeats : { false, true })
    {
        SCOPED_TRACE (replaceRepeats ? "expansion form" : "agent form");
        OscChunkStore store (replaceRepeats);
        std::optional<juce::String> joined;

        for (int index = 0; index < 512 && ! joined.has_value(); ++index)
            joined = store.addPart ("huge", index, 512, bigPart, index);

        EXPECT_FALSE (joined.has_value()) << "30 MB of parts are no real reply";
        EXPECT_LE (store.storedBytes(), OscChunkStore::maxStoredBytes);

        // Another reply still completes beside what is left of it.
        EXPECT_EQ (store.addPart ("next", 0, 1, "ok", 600).value_or ("none"), "ok");
    }
}
