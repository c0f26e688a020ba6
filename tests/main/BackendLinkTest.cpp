#include "main/BackendLink.h"

#include "main/MainComponentTestSupport.h"
#include "support/FakeOscPeer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
/** A link to a fake backend that answers pings (or not) on free ports. */
struct FakeBackendLink
{
    explicit FakeBackendLink (bool answerPings)
    {
        peer.answerPings = answerPings;
        auto settings = testsupport::standInBackend (temp.getFolder(), peer.getPort(), replyPort);
        link = std::make_unique<BackendLink> (settings);
    }

    int pingsReceived() const { return peer.countOf ("/ping"); }

    testsupport::TempFolder temp;
    int replyPort = testsupport::freeUdpPort();
    testsupport::FakeOscPeer peer{ replyPort };
    std::unique_ptr<BackendLink> link;
};

double timeOf (const std::function<void()>& action)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    action();
    return juce::Time::getMillisecondCounterHiRes() - start;
}
} // namespace

TEST (BackendLink, TheFirstTickMakesTheBridgeAndLaterOnesReconnectAtMostEveryHalfSecond)
{
    FakeBackendLink fake (false);
    auto& link = *fake.link;

    EXPECT_EQ (link.getBridge(), nullptr);
    EXPECT_TRUE (link.tick (nullptr, 10000));
    ASSERT_NE (link.getBridge(), nullptr);
    auto* first = link.getBridge();
    ASSERT_TRUE (testsupport::runUntil ([&] { return fake.pingsReceived() == 1; }));

    struct Tick
    {
        juce::int64 atMs;
        int pings;
    };
    const Tick ticks[] = { { 10033, 1 }, { 10499, 1 }, { 10500, 2 }, { 10900, 2 }, { 11000, 3 } };

    for (const auto& t : ticks)
    {
        SCOPED_TRACE (t.atMs);
        EXPECT_FALSE (link.tick (nullptr, t.atMs));
        testsupport::pumpMessages (40);
        EXPECT_EQ (fake.pingsReceived(), t.pings);
    }

    // The same bridge throughout; a reconnect reopens it rather than making a new one.
    EXPECT_EQ (link.getBridge(), first);
}

TEST (BackendLink, AConnectedLinkIsLeftAlone)
{
    FakeBackendLink fake (true);
    auto& link = *fake.link;
    link.tick (nullptr, 0);
    ASSERT_TRUE (testsupport::runUntil ([&] { return link.isLinkUp(); }));

    const auto pings = fake.pingsReceived();
    link.tick (nullptr, 60000);
    testsupport::pumpMessages (40);
    EXPECT_EQ (fake.pingsReceived(), pings);
}

TEST (BackendLink, ShutdownTellsALiveBackendAndWaitsForTheMessageToLeave)
{
    FakeBackendLink fake (true);
    auto& link = *fake.link;
    link.tick (nullptr, 0);
    ASSERT_TRUE (testsupport::runUntil ([&] { return link.isLinkUp(); }));

    const auto took = timeOf ([&] { link.shutdown(); });
    EXPECT_GE (took, 480.0);
    EXPECT_LT (took, 1500.0);
    EXPECT_TRUE (testsupport::runUntil ([&] { return fake.peer.countOf ("/shutdown") == 1; }));
}

TEST (BackendLink, ShutdownWithTheLinkDownSendsNothingAndDoesNotWait)
{
    FakeBackendLink fake (false);
    auto& link = *fake.link;
    link.tick (nullptr, 0);
    testsupport::pumpMessages (50);
    ASSERT_FALSE (link.isLinkUp());

    const auto took = timeOf ([&] { link.shutdown(); });
    EXPECT_LT (took, 200.0);
    testsupport::pumpMessages (100);
    EXPECT_EQ (fake.peer.countOf ("/shutdown"), 0);

    // Without any bridge at all as well.
    FakeBackendLink untouched (true);
    EXPECT_LT (timeOf ([&] { untouched.link->shutdown(); }), 200.0);
}
