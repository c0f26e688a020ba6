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

TEST (BackendLink, TheFirstTickMakesTheBridgeThatPingsUntilAnsweredAndLaterOnesReconnectAtMostEveryHalfSecond)
{
    FakeBackendLink fake (false);
    auto& link = *fake.link;

    EXPECT_EQ (link.getBridge(), nullptr);
    EXPECT_TRUE (link.tick (nullptr, 10000));
    ASSERT_NE (link.getBridge(), nullptr);
    auto* first = link.getBridge();
    EXPECT_EQ (first->getConnectionState(), OSCBridge::Connecting);

    // A backend still starting drops the first pings; the next ones follow within moments, not
    // after a reconnect half a second later.
    const auto started = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE (testsupport::runUntil ([&] { return fake.pingsReceived() >= 3; }, 5000));
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 450.0);

    // A disconnected bridge is reconnected once half a second has passed since the last attempt.
    first->disconnect();
    struct Tick
    {
        juce::int64 atMs;
        OSCBridge::ConnectionState after;
    };
    const Tick ticks[] = { { 10033, OSCBridge::Disconnected }, { 10499, OSCBridge::Disconnected },
                           { 10500, OSCBridge::Connecting } };

    for (const auto& t : ticks)
    {
        SCOPED_TRACE (t.atMs);
        EXPECT_FALSE (link.tick (nullptr, t.atMs));
        EXPECT_EQ (first->getConnectionState(), t.after);
    }

    // A connecting bridge is left to its own pings.
    const auto pings = fake.pingsReceived();
    EXPECT_FALSE (link.tick (nullptr, 11000));
    ASSERT_TRUE (testsupport::runUntil ([&] { return fake.pingsReceived() > pings; }, 5000));
    EXPECT_EQ (first->getConnectionState(), OSCBridge::Connecting);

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
