/*
 * Checks how a stem file is measured and how a job waits for the stem server before it generates.
 * The measuring cases write sine files and compare length and gain. The server cases use either a
 * port with no server or a backend process started for the test. ensureStemServerReady reports
 * progress through the callbacks of StemServerWait, so the tests record the posted texts and then
 * ask the server for its state.
 */
#include "main/stems/NeuralStemJob.h"

#include "main/generation/GenerationFixtures.h"
#include "support/FakeOscPeer.h"
#include "support/HarmobackProcess.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

TEST (NeuralStemJob, MeasuresTheStemOffTheMessageThread)
{
    testsupport::TempFolder temp;
    struct Case
    {
        const char* name;
        float amplitude;
        double seconds;
        bool readable;
        float gainDb;
    };
    // A sine of peak 0.1 has an RMS of 0.1 / sqrt (2), about -23.01 dB, and 5.0103 dB more brings
    // it to -18 dB. Peak 0.1778 is already at about that level. Silence has no level to raise, so
    // its gain is 0, yet the file still counts as readable.
    const Case cases[] = {
        { "quiet sine", 0.1f, 2.0, true, 5.0103f },
        { "short quiet sine", 0.1f, 0.5, true, 5.0103f },
        { "at the target", 0.1778f, 1.0, true, 0.0f },
        { "silence", 0.0f, 1.0, true, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = testsupport::writeSineWav (temp.getChildFile (juce::String (c.name) + ".wav"), c.amplitude, c.seconds,
                                        1000.0);
        StemAudioLevel level;
        std::thread worker ([&] { level = measureStemAudio (file); });
        // The join orders the worker's write to level before the reads below, so no lock is
        // needed.
        worker.join();
        EXPECT_EQ (level.readable, c.readable);
        EXPECT_NEAR (level.durationSeconds, c.seconds, 1.0e-3);
        EXPECT_NEAR (level.gainDb, c.gainDb, 0.01f);
    }

    const auto junk = temp.getChildFile ("junk.wav");
    ASSERT_TRUE (junk.replaceWithText ("RIFF but not really"));
    EXPECT_FALSE (measureStemAudio (junk).readable);
    EXPECT_FALSE (measureStemAudio (temp.getChildFile ("missing.wav")).readable);
}

TEST (NeuralStemJob, CallsWithoutAServerFailLikeANetworkFailure)
{
    const auto endpoint = "http://127.0.0.1:" + juce::String (testsupport::freeTcpPort()) + "/";
    const auto response = postJsonRpc (endpoint, "stem_x", buildStemServerStatusRequest ("stem_x"), 1000,
                                       "stems/server_status");
    EXPECT_FALSE (response.ok);
    EXPECT_EQ (response.errorCode, -32001);
    EXPECT_EQ (response.errorMessage, "Unable to connect to JSON-RPC bridge");

    // No server: the wait returns at once and says nothing.
    juce::StringArray posted;
    StemServerWait wait;
    wait.postStatus = [&posted] (const juce::String& text) { posted.add (text); };
    ensureStemServerReady (endpoint, wait);
    EXPECT_TRUE (posted.isEmpty());
}

TEST (NeuralStemJob, StartsAStoppedLocalServerAndWaitsUntilItIsReady)
{
    testsupport::HarmobackProcess backend (testsupport::freeUdpPort(), { "--no-fluidsynth", "--simulate-local-gpu" });
    ASSERT_TRUE (backend.start()) << backend.getLog();

    std::mutex lock;
    juce::StringArray posted;
    StemServerWait wait;
    wait.pollIntervalMs = 250;
    wait.postStatus = [&] (const juce::String& text)
    {
        std::lock_guard<std::mutex> guard (lock);
        posted.add (text);
    };

    std::thread worker ([&] { ensureStemServerReady (backend.getEndpoint(), wait); });
    // After this join posted is read without the lock, since the worker that filled it has ended.
    worker.join();

    const auto status = postJsonRpc (backend.getEndpoint(), "s", buildStemServerStatusRequest ("s"), 4000,
                                     "stems/server_status");
    ASSERT_TRUE (status.ok) << backend.getLog();
    EXPECT_EQ (status.result["state"].toString(), "ready");
    ASSERT_GE (posted.size(), 2) << posted.joinIntoString (" / ");
    EXPECT_EQ (posted[0], "Starting local GPU Stem Server (loading weights)...");
    EXPECT_TRUE (posted[1].endsWith ("s)")) << posted[1];

    // The same text is never posted twice in a row.
    for (int i = 1; i < posted.size(); ++i)
        EXPECT_NE (posted[i], posted[i - 1]);

    // Once up, a second job does not wait.
    posted.clear();
    ensureStemServerReady (backend.getEndpoint(), wait);
    EXPECT_TRUE (posted.isEmpty());
}

TEST (NeuralStemJob, AnOwnerThatGoesEndsTheWait)
{
    testsupport::HarmobackProcess backend (testsupport::freeUdpPort(), { "--no-fluidsynth", "--simulate-local-gpu" });
    ASSERT_TRUE (backend.start()) << backend.getLog();

    std::atomic<bool> alive { true };
    StemServerWait wait;
    wait.ownerAlive = [&alive] { return alive.load(); };
    // The first posted text stands for the owner's departure: from then on ownerAlive answers
    // false, and the wait must end although the server is not up yet.
    wait.postStatus = [&alive] (const juce::String&) { alive = false; };

    ensureStemServerReady (backend.getEndpoint(), wait);

    // It left while the server was still loading, without waiting for it.
    const auto status = postJsonRpc (backend.getEndpoint(), "s", buildStemServerStatusRequest ("s"), 4000,
                                     "stems/server_status");
    ASSERT_TRUE (status.ok) << backend.getLog();
    // This holds only while loading lasts longer than the return from the wait plus this one
    // status call.
    EXPECT_NE (status.result["state"].toString(), "ready");
}
