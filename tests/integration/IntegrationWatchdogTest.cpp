#include "StandInRig.h"

#include <gtest/gtest.h>

using testsupport::runUntil;

namespace
{
struct WatchdogCase
{
    const char* name;
    juce::StringArray hooks;
    int code;
    const char* message;
    bool acknowledged;
    bool errorBeforeIdle;  // a watchdog reports first; a backend error ends the request first
    bool lateCompletion;   // the job goes on and its completion still arrives
    int timingsDivisor;    // kept large where a slow machine could miss a short acknowledgement time
    bool linkDrops;        // a backend silent even to pings counts as gone until its next pong
};

int indexAfter (const juce::StringArray& order, const juce::String& event, int from)
{
    for (int i = from; i < order.size(); ++i)
        if (order[i] == event)
            return i;

    return -1;
}

GenerationRequest makeRequest (const juce::File& outputDir)
{
    GenerationRequest request;
    request.prompt = "boom bap beat";
    request.genre = "boom_bap";
    request.bars = 8;
    request.outputDir = outputDir.getFullPathName();
    return request;
}
} // namespace

TEST (IntegrationWatchdog, StandInHooksReachTheListenerAsErrors)
{
    const WatchdogCase cases[] = {
        // The job is stretched past the acknowledgement time-out, so the error comes first.
        { "silent server", { "--drop", "/status", "--delay", "3" }, 201,
          "Server failed to acknowledge generation request", false, true, true, 5, false },
        { "mute after the acknowledgement",
          { "--no-pong-after-ack", "--drop", "/progress", "--delay", "60" }, 201,
          "Generation timed out (server stopped responding)", true, true, false, 5, true },
        { "failing generation", { "--fail-generate", "503:Model server overloaded" }, 503,
          "Model server overloaded", true, false, false, 1, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto timings = testsupport::scaledTimings (c.timingsDivisor);
        testsupport::StandInRig rig (c.hooks, timings);
        ASSERT_TRUE (rig.start()) << rig.backend.getLog();
        ASSERT_TRUE (rig.connect()) << rig.backend.getLog();

        testsupport::TempFolder temp;
        ASSERT_TRUE (rig.bridge->sendGenerate (makeRequest (temp.getChildFile ("out"))));
        const auto requestId = rig.bridge->getPendingRequestId();
        const int sentAt = rig.recorder.order.size();

        ASSERT_TRUE (runUntil ([&] { return ! rig.recorder.errors.empty(); }, timings.silenceTimeoutMs * 5))
            << rig.backend.getLog();
        ASSERT_EQ (rig.recorder.errors.size(), 1u);
        EXPECT_EQ (rig.recorder.errors[0].code, c.code);
        EXPECT_EQ (rig.recorder.errors[0].message, c.message);
        EXPECT_EQ (rig.recorder.acknowledgements.size(), c.acknowledged ? 1u : 0u);
        EXPECT_TRUE (rig.recorder.results.empty());

        // The request is forgotten, and the link is back to idle or, for a mute backend, dropped.
        EXPECT_TRUE (rig.bridge->getPendingRequestId().isEmpty());
        const auto error = indexAfter (rig.recorder.order, "error", sentAt);
        const auto nextState = OSCBridge::ConnectionState (c.linkDrops ? OSCBridge::Disconnected : OSCBridge::Connected);
        const auto next = indexAfter (rig.recorder.order, "state " + juce::String (nextState), sentAt);
        EXPECT_EQ (c.errorBeforeIdle ? error + 1 : error - 1, next) << rig.recorder.order.joinIntoString (", ");

        if (c.linkDrops)
        {
            // It tries again and again, but this backend answers no ping any more, so it is never shown as live.
            const auto connecting = "state " + juce::String (OSCBridge::Connecting);
            const auto attempts = [&]
            {
                int n = 0;
                for (int i = next; i < rig.recorder.order.size(); ++i)
                    n += rig.recorder.order[i] == connecting ? 1 : 0;
                return n;
            };
            ASSERT_TRUE (runUntil ([&] { return attempts() >= 2; }, timings.connectTimeoutMs * 6));
            EXPECT_FALSE (rig.bridge->isConnected());
            EXPECT_EQ (indexAfter (rig.recorder.order, "connected", next), -1) << rig.recorder.order.joinIntoString (", ");
        }
        else
        {
            EXPECT_EQ (rig.bridge->getConnectionState(), OSCBridge::Connected);
        }

        if (c.lateCompletion)
        {
            // Nothing is pending any more, so the late result is still delivered.
            ASSERT_TRUE (runUntil ([&] { return ! rig.recorder.results.empty(); }, 30000))
                << rig.backend.getLog();
            EXPECT_EQ (rig.recorder.results[0].requestId, requestId);
            EXPECT_TRUE (rig.recorder.results[0].success);
            EXPECT_EQ (rig.bridge->getConnectionState(), OSCBridge::Connected);
        }
    }
}
