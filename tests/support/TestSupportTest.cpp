#include "support/TestSupport.h"

#include "support/FakeOscPeer.h"
#include "support/PostedMessages.h"

#include <gtest/gtest.h>

TEST (TestSupport, RunUntilSeesAsyncCallsAndTimesOut)
{
    bool called = false;
    juce::MessageManager::callAsync ([&called] { called = true; });
    EXPECT_TRUE (testsupport::runUntil ([&called] { return called; }));
    EXPECT_FALSE (testsupport::runUntil ([] { return false; }, 20));
}

TEST (TestSupport, HandlingPostedMessagesHandlesEveryOnePostedBefore)
{
    int handled = 0;

    for (int i = 0; i < 100; ++i)
        juce::MessageManager::callAsync ([&handled] { ++handled; });

    ASSERT_TRUE (testsupport::handlePostedMessages());
    EXPECT_EQ (handled, 100);
}

TEST (TestSupport, UserFoldersAreIsolated)
{
    const auto config = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    EXPECT_TRUE (config.getFullPathName().startsWith ("/tmp/orvane-test-")) << config.getFullPathName();
}

// Two tests beside each other may start their search at the same place: the second passes over the
// port the first chose, although the first let it go after its probe as the backend tests do.
TEST (TestSupport, APortKeptFreeIsChosenByOneTestAlone)
{
    const auto probe = [] (int port)
    {
        juce::DatagramSocket socket (false);
        socket.setEnablePortReuse (false);
        return socket.bindToPort (port, "127.0.0.1");
    };
    const auto none = [] { return 0; };
    const auto seed = juce::Time::currentTimeMillis();

    const int first = testsupport::freePortKeptFree (probe, none, juce::Random (seed));
    const int second = testsupport::freePortKeptFree (probe, none, juce::Random (seed));
    ASSERT_GT (first, 0);
    ASSERT_GT (second, 0);
    EXPECT_NE (first, second);
}
