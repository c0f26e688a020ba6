#include "main/BackendLink.h"

#include "backend/PosixProcess.h"

#include "main/MainComponentTestSupport.h"
#include "support/FakeOscPeer.h"
#include "support/PostedMessages.h"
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
    int replyPort = testsupport::heldUdpPort();
    testsupport::FakeOscPeer peer{ replyPort };
    std::unique_ptr<BackendLink> link;
};

/** A Python program that answers pings on the port from its own socket until the file exists, then
    ends with exit status 3. */
juce::String pingAnsweringServer (int oscPort, int replyPort, const juce::File& endNow)
{
    return "import os, socket, sys\n"
           "s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)\n"
           "s.bind(('127.0.0.1', " + juce::String (oscPort) + "))\n"
           "s.settimeout(0.01)\n"
           "while not os.path.exists(" + endNow.getFullPathName().quoted ('\'') + "):\n"
           "    try:\n"
           "        data, _ = s.recvfrom(65535)\n"
           "    except socket.timeout:\n"
           "        continue\n"
           "    if data.startswith(b'/ping'):\n"
           "        s.sendto(b'/pong\\0\\0\\0,\\0\\0\\0', ('127.0.0.1', " + juce::String (replyPort) + "))\n"
           "sys.exit(3)\n";
}

/** A backend folder whose server answers pings until endNow exists, and the link's settings that
    start it on its own ports. */
struct PingServerFolder
{
    PingServerFolder()
    {
        const auto package = temp.getChildFile ("harmoback");
        package.createDirectory();
        package.getChildFile ("__init__.py").replaceWithText ({});
        package.getChildFile ("server.py").replaceWithText (pingAnsweringServer (oscPort, replyPort, endNow), false, false, "\n");
        settings.launcher.port = oscPort;
        settings.pythonPath = {};
    }

    testsupport::TempFolder temp;
    const juce::File endNow = temp.getChildFile ("end-now");
    const int replyPort = testsupport::heldUdpPort();
    const int oscPort = testsupport::freeUdpPort();
    BackendLink::Settings settings = testsupport::standInBackend (temp.getFolder(), oscPort, replyPort);
};

/** Sends the peer a datagram of the test's own and waits for it: what was sent to the peer before it
    has arrived by then, so a count that has not grown got nothing. */
bool aLaterDatagramArrives (testsupport::FakeOscPeer& peer)
{
    const int before = peer.countOf ("/probe");
    juce::OSCSender sender;
    return sender.connect ("127.0.0.1", peer.getPort()) && sender.send (juce::OSCMessage ("/probe"))
           && testsupport::runUntil ([&] { return peer.countOf ("/probe") > before; });
}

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
    ASSERT_TRUE (testsupport::runUntil ([&] { return fake.pingsReceived() >= 3; }, 30000));
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 30000.0);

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
    ASSERT_TRUE (testsupport::runUntil ([&] { return fake.pingsReceived() > pings; }));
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
    ASSERT_TRUE (aLaterDatagramArrives (fake.peer));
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
    EXPECT_LT (took, 30000.0);
    EXPECT_TRUE (testsupport::runUntil ([&] { return fake.peer.countOf ("/shutdown") == 1; }));
}

TEST (BackendLink, ShutdownWithTheLinkDownSendsNothingAndDoesNotWait)
{
    FakeBackendLink fake (false);
    auto& link = *fake.link;
    link.tick (nullptr, 0);
    // Pinged and not answered.
    ASSERT_TRUE (testsupport::runUntil ([&] { return fake.pingsReceived() > 0; }));
    ASSERT_FALSE (link.isLinkUp());

    const auto took = timeOf ([&] { link.shutdown(); });
    EXPECT_LT (took, 30000.0);
    ASSERT_TRUE (aLaterDatagramArrives (fake.peer));
    EXPECT_EQ (fake.peer.countOf ("/shutdown"), 0);

    // Without any bridge at all as well.
    FakeBackendLink untouched (true);
    EXPECT_LT (timeOf ([&] { untouched.link->shutdown(); }), 30000.0);
    ASSERT_TRUE (aLaterDatagramArrives (untouched.peer));
    EXPECT_EQ (untouched.peer.countOf ("/shutdown"), 0);
}

TEST (BackendLink, AStartedServerThatEndsIsStartedAgainAfterGrowingPausesUntilItsRestartsRunOutAndALongRunCountsThemAfresh)
{
    // A server that answers pings from its own socket until the test lets it end with exit status 3:
    // only the started server's socket speaks for the backend.
    PingServerFolder server;
    auto& [temp, endNow, replyPort, oscPort, settings] = server;
    settings.restartLimit = 2;
    settings.firstRestartPauseMs = 100;
    settings.stableRunMs = 60000;
    BackendLink link (settings);

    std::vector<BackendLink::ServerEnd> ends;
    link.onServerEnded = [&] (const BackendLink::ServerEnd& end) { ends.push_back (end); };
    int launches = 0;
    ASSERT_TRUE (link.startLauncher ([&] (bool) { ++launches; }));

    juce::int64 now = 100000;
    const auto tickUntil = [&] (const std::function<bool()>& condition)
    {
        return testsupport::runUntil (
            [&]
            {
                link.tick (nullptr, now);
                return condition();
            },
            30000);
    };

    const auto runningAgain = [&] (int launchNumber)
    {
        return tickUntil ([&] { return launches == launchNumber && link.getLauncher().isRunning() && link.isLinkUp(); });
    };
    const auto end = [&]
    {
        const auto before = ends.size();
        server.endNow.create();
        const bool told = tickUntil ([&] { return ends.size() > before; });
        server.endNow.deleteFile();
        return told;
    };

    ASSERT_TRUE (runningAgain (1));

    struct Step
    {
        juce::int64 runMs; // how long the server kept the link up before it ended
        int restartNumber, pauseMs;
    };
    const Step steps[] = { { 0, 1, 100 }, { 0, 2, 200 }, { 60000, 1, 100 }, { 0, 2, 200 }, { 0, 0, 0 } };
    int launched = 1;

    for (const auto& step : steps)
    {
        SCOPED_TRACE (juce::String (step.runMs) + " ms, then restart " + juce::String (step.restartNumber));
        now += step.runMs;
        link.tick (nullptr, now);
        ASSERT_TRUE (end());
        EXPECT_EQ (ends.back().how, "exit status 3");
        EXPECT_EQ (ends.back().restartNumber, step.restartNumber);
        EXPECT_EQ (ends.back().pauseMs, step.pauseMs);
        EXPECT_EQ (link.hasGivenUp(), step.restartNumber == 0);

        if (step.restartNumber == 0)
            break;

        // Not before the pause is over.
        now += step.pauseMs - 1;
        link.tick (nullptr, now);
        EXPECT_FALSE (link.isStarting()) << "nothing is started before the pause is over";
        ASSERT_TRUE (testsupport::handlePostedMessages());
        EXPECT_EQ (launches, launched);
        EXPECT_TRUE (link.isRestarting());

        now += 1;
        ASSERT_TRUE (runningAgain (++launched));
    }

    // Given up: no start follows, however long it waits.
    now += 600000;
    link.tick (nullptr, now);
    EXPECT_FALSE (link.isStarting());
    ASSERT_TRUE (testsupport::handlePostedMessages());
    EXPECT_EQ (launches, launched);
    EXPECT_FALSE (link.getLauncher().isRunning());
    EXPECT_TRUE (ends.back().notice.contains ("start it by hand with: cd ")) << ends.back().notice;
}

TEST (BackendLink, AProgramThatTakesThePortAfterTheStartedServerEndedIsNotTheBackend)
{
    PingServerFolder server;
    auto& [temp, endNow, replyPort, oscPort, settings] = server;
    settings.restartLimit = 1;
    settings.firstRestartPauseMs = 600000; // the restart waits: the port is free for anyone meanwhile
    BackendLink link (settings);
    int ends = 0;
    link.onServerEnded = [&] (const BackendLink::ServerEnd&) { ++ends; };
    ASSERT_TRUE (link.startLauncher ([] (bool) {}));

    juce::int64 now = 100000;
    const auto tickUntil = [&] (const std::function<bool()>& condition, int timeoutMs)
    {
        return testsupport::runUntil (
            [&]
            {
                link.tick (nullptr, now);
                return condition();
            },
            timeoutMs);
    };
    ASSERT_TRUE (tickUntil ([&] { return link.isLinkUp(); }, 30000));

    ASSERT_TRUE (endNow.create());
    ASSERT_TRUE (tickUntil ([&] { return ends == 1 && ! link.isLinkUp(); }, 30000));

    // Another program of the same user takes the port and answers every ping.
    const auto squatterEnd = temp.getChildFile ("squatter-end");
    const auto squatter = temp.getChildFile ("squatter.py");
    ASSERT_TRUE (squatter.replaceWithText (pingAnsweringServer (oscPort, replyPort, squatterEnd), false, false, "\n"));
    int error = 0;
    auto other = PosixProcess::start ({ "python3", { squatter.getFullPathName() }, temp.getFolder(), {} }, error);
    ASSERT_NE (other, nullptr) << error;
    const juce::ScopeGuard stopSquatter { [&] { squatterEnd.create(); other->terminateGroup (2000, 500); } };

    ASSERT_TRUE (tickUntil ([&] { return link.getBridge() != nullptr && link.getBridge()->getForeignDatagramCount() >= 2; },
                            30000));
    EXPECT_FALSE (link.isLinkUp());
    EXPECT_TRUE (link.isRestarting());
    link.shutdown();
}

TEST (BackendLink, ALauncherStartedBeforeItsOwnerGivesTheOwnerItsOneAnswerWhetherItCameBeforeOrAfter)
{
    for (const bool ownerComesLate : { false, true })
    {
        SCOPED_TRACE (ownerComesLate ? "the answer is given before the owner asks" : "the owner asks at once");
        PingServerFolder server;
        BackendLink link (server.settings);
        link.startLauncherEarly();

        if (ownerComesLate)
        {
            ASSERT_TRUE (testsupport::runUntil ([&] { return link.getLauncher().getServerPid() > 0; }, 30000));
            ASSERT_TRUE (testsupport::handlePostedMessages());
        }

        std::vector<bool> answers;
        EXPECT_TRUE (link.startLauncher ([&] (bool ready) { answers.push_back (ready); }));
        ASSERT_TRUE (testsupport::runUntil ([&] { return ! answers.empty(); }, 30000));
        const int pid = link.getLauncher().getServerPid();
        EXPECT_GT (pid, 0);

        // One server and one answer: the owner's call started nothing more.
        ASSERT_TRUE (testsupport::handlePostedMessages());
        EXPECT_EQ (answers, std::vector<bool> { true });
        EXPECT_EQ (link.getLauncher().getServerPid(), pid);

        server.endNow.create();
        link.getLauncher().stop();
    }
}
