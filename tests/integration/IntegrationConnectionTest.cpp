#include "StandInRig.h"

#include <gtest/gtest.h>

#include <algorithm>

using testsupport::runUntil;

namespace
{
int countOf (const std::vector<int>& states, int s, size_t from)
{
    return (int) std::count (states.begin() + (std::ptrdiff_t) from, states.end(), s);
}
} // namespace

TEST (IntegrationConnection, ConnectsLosesTheDeadServerAndReconnectsToTheRestartedOne)
{
    const auto timings = testsupport::scaledTimings (5);
    testsupport::StandInRig rig ({}, timings);
    ASSERT_TRUE (rig.start()) << rig.backend.getLog();

    ASSERT_TRUE (rig.connect (2000)) << rig.backend.getLog();
    EXPECT_EQ (rig.recorder.connectionChanges, (std::vector<bool> { true }));

    // Idle pings keep it up well past the pong time-out.
    const auto connectedStates = rig.recorder.states.size();
    EXPECT_FALSE (runUntil ([&] { return rig.bridge->getConnectionState() != OSCBridge::Connected; },
                            timings.pongTimeoutMs * 2));
    EXPECT_EQ (rig.recorder.states.size(), connectedStates);

    const auto killedAt = juce::Time::currentTimeMillis();
    rig.backend.kill();
    ASSERT_TRUE (rig.waitForState (OSCBridge::Disconnected, timings.pongTimeoutMs * 6));
    const auto lostAfter = juce::Time::currentTimeMillis() - killedAt;

    // Pings go out on the first tick after each interval, so the last pong came at most an
    // interval and a tick before the kill; the link is not dropped before its time-out.
    EXPECT_GE (lostAfter, timings.pongTimeoutMs - timings.pingIntervalMs - timings.tickMs)
        << "lost after " << lostAfter << " ms";
    EXPECT_EQ (rig.recorder.connectionChanges, (std::vector<bool> { true, false }));

    // With nobody answering, the watchdog keeps reopening the sockets and pinging.
    const auto lostAt = rig.recorder.states.size();
    ASSERT_TRUE (runUntil ([&] { return countOf (rig.recorder.states, OSCBridge::Connecting, lostAt) >= 2; },
                           timings.connectTimeoutMs * 6));
    EXPECT_GE (countOf (rig.recorder.states, OSCBridge::Disconnected, lostAt), 1);
    EXPECT_EQ (rig.recorder.connectionChanges.size(), 2u);

    ASSERT_TRUE (rig.backend.restart()) << rig.backend.getLog();
    ASSERT_TRUE (rig.waitForState (OSCBridge::Connected, timings.connectTimeoutMs * 6)) << rig.backend.getLog();
    EXPECT_EQ (rig.recorder.connectionChanges, (std::vector<bool> { true, false, true }));
    EXPECT_TRUE (rig.bridge->isConnected());
}

TEST (IntegrationConnection, ShutdownRequestEndsTheStandIn)
{
    testsupport::StandInRig rig;
    ASSERT_TRUE (rig.start()) << rig.backend.getLog();
    ASSERT_TRUE (rig.connect()) << rig.backend.getLog();

    ASSERT_TRUE (rig.bridge->requestShutdown());
    EXPECT_TRUE (runUntil ([&] { return ! rig.backend.isRunning(); })) << rig.backend.getLog();
    EXPECT_TRUE (rig.backend.getLog().contains ("shutting down")) << rig.backend.getLog();
}
