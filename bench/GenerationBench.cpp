#include "state/AppState.h"
#include "backend/OSCBridge.h"
#include "backend/PosixProcess.h"
#include "PumpUntil.h"
#include "StandInService.h"
#include "engine/AudioEngine.h"
#include "main/common/ProjectEngineSync.h"
#include "main/generation/GenerationWorkflow.h"
#include "main/generation/TaskStatusPoll.h"
#include "util/Json.h"

#include <benchmark/benchmark.h>

#include <csignal>

// Generate to applied for an 8-bar song with the stand-in backend: the whole road, and the
// application's own share of it (reading the result, applying it, loading MIDI, instruments and
// the master WAV), which must stay well under 200 ms.

namespace
{
// Fractional milliseconds from an arbitrary starting point, so only the difference between two
// readings means anything. The stamps of the host, the forwarder and the loop can be subtracted
// because they share this clock.
double nowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

using bench::pumpUntil;

using bench::freeUdpPort;
using bench::StandInService;

/** Notes when the views would have followed a result. */
struct TimingHost : GenerationWorkflow::Host
{
    void generationResultApplied (const GenerationResult& r, const AppliedGeneration&) override
    {
        // Stamped before the result is copied, which keeps the copy out of the measured time.
        appliedAt = nowMs();
        lastResult = r;
        // A running count rather than a flag: the loop compares it with the value it had before
        // the request, so nothing needs resetting between iterations.
        ++applied;
    }

    // The text is kept and never cleared, so the first non-empty message ends the benchmark.
    void showWarningBox (const juce::String&, const juce::String& message) override { error = message; }

    double appliedAt = 0.0;
    int applied = 0;
    juce::String error;
    GenerationResult lastResult;
};

/** The main component's forwarding, noting when the completion came in. */
struct TimingForwarder : OSCBridge::Listener
{
    explicit TimingForwarder (GenerationWorkflow& w) : workflow (w) {}

    void backendConnectionChanged (bool c) override { workflow.getConnection().backendConnectionChanged (c); }
    void generationAcknowledged (const juce::String& r, const juce::String& t) override { workflow.generationAcknowledged (r, t); }
    void generationProgressReceived (float p, const juce::String& s, const juce::String& m) override
    {
        workflow.generationProgressReceived (p, s, m);
    }
    void generationCompleted (const GenerationResult& r) override
    {
        // Must come before the forwarding, since what the workflow does inside that call is part
        // of the share being measured.
        completedAt = nowMs();
        workflow.generationCompleted (r);
    }
    void backendErrorReceived (int code, const juce::String& m) override { workflow.backendErrorReceived (code, m); }

    GenerationWorkflow& workflow;
    double completedAt = 0.0;
};
} // namespace

static void BM_GenerateToApplied (benchmark::State& state)
{
    const auto folder = juce::File::createTempFile ("generation_bench_app");
    folder.getChildFile ("output").createDirectory();

    AppState appState (folder.getChildFile ("settings.xml"));
    hxv::AudioEngine engine;
    engine.prepareToPlay (512, 44100.0);
    engine.getInstruments().startDefaultSoundFontLoad();   // the application loads it at start-up
    // Waiting here keeps the sound font's loading out of the first iteration.
    engine.getInstruments().waitForSoundFontLoader();

    TimingHost host;
    ProjectEngineSync engineSync (appState, engine);
    GenerationWorkflow workflow (appState, engine, engineSync, host);
    workflow.setOutputFolder (folder.getChildFile ("output"));
    TimingForwarder forwarder (workflow);

    const int receivePort = freeUdpPort();
    StandInService standIn (receivePort, "generation_bench");
    OSCBridge bridge (receivePort, standIn.oscPort, "127.0.0.1");
    bridge.addListener (&forwarder);
    workflow.setBridge (&bridge);
    const auto endpoint = "http://127.0.0.1:" + juce::String (standIn.httpPort);
    workflow.setTaskPollEndpoint (endpoint);

    // The service takes a moment to listen; the bridge reconnects until its first pong.
    const bool up = standIn.process != nullptr
                    && pumpUntil ([&]
                                  {
                                      // Connects only from these two states, so an attempt still
                                      // under way is not restarted on each pass of the wait.
                                      if (bridge.getConnectionState() == OSCBridge::Error || bridge.getConnectionState() == OSCBridge::Disconnected)
                                          bridge.connect();
                                      return bridge.getConnectionState() == OSCBridge::Connected;
                                  },
                                  15000);

    if (! up)
    {
        state.SkipWithError ("the stand-in backend did not come up");
        return;
    }

    double appShare = 0.0, parseShare = 0.0;
    int runs = 0;

    for (auto _ : state)
    {
        const int before = host.applied;
        const auto started = nowMs();
        workflow.generateRequested ("lofi 85 BPM chill");

        // An error also ends the wait, so a failed request does not sit out the full minute; the
        // second check is needed because the wait then returns true.
        if (! pumpUntil ([&] { return host.applied > before || host.error.isNotEmpty(); }, 60000) || host.error.isNotEmpty())
        {
            state.SkipWithError (("no result: " + host.error).toRawUTF8());
            break;
        }

        // The end is the callback's own stamp, not the time the wait noticed it. With a request at
        // 1000 ms, completion at 2400 and applied at 2450, the iteration is 1.45 s and the share
        // grows by 50 ms.
        state.SetIterationTime ((host.appliedAt - started) / 1000.0);
        appShare += host.appliedAt - forwarder.completedAt;

        // Reading the result text, as the bridge does when "/complete" arrives.
        const auto reply = runTaskStatusPoll (endpoint, host.lastResult.taskId, 2000);
        // Runs after the iteration time is set, so neither this extra request nor the parse below
        // counts towards it.
        const auto text = util::toJson (reply.response["result"]["result"], true);
        GenerationResult parsed;
        const auto parseStart = nowMs();
        parseGenerationResult (text, parsed);
        parseShare += nowMs() - parseStart;
        ++runs;
    }

    // No finished run means nothing to divide by, and the counters are left out.
    if (runs > 0)
    {
        // Includes the parse: sums of 250 ms and 10 ms over 5 runs give 52 here and 2 in parse_ms.
        state.counters["app_share_ms"] = benchmark::Counter ((appShare + parseShare) / runs);
        state.counters["parse_ms"] = benchmark::Counter (parseShare / runs);
    }

    // The workflow is declared before the bridge and so outlives it; clearing the pointer first
    // keeps it from holding a destroyed bridge.
    workflow.setBridge (nullptr);
    bridge.disconnect();
    folder.deleteRecursively();
}

BENCHMARK (BM_GenerateToApplied)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (5);
