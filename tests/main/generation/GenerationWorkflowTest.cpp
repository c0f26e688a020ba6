/*
 * Drives a generation workflow from the button press to acknowledgement, progress, error or
 * cancel, with a fake OSC peer as the backend and a recording host as the window. Tests check both
 * the datagrams that reach the peer and what the workflow shows through its status text, the host
 * and AppState's listeners. Backend messages arrive either as real datagrams or by calling the
 * workflow's handlers directly, which needs no waiting for the network. Recorders and JSON-RPC
 * clients are locals that the rig outlives, so each test detaches them before it ends.
 */
#include "GenerationFixtures.h"

#include "backend/BackendError.h"
#include "backend/JsonRpcClient.h"
#include "backend/FakeJsonRpcServer.h"
#include "project/Identifiers.h"
#include "support/PostedMessages.h"
#include "util/Json.h"

#include <gtest/gtest.h>

using testsupport::runUntil;

namespace
{
class GenerationWorkflowTest : public ::testing::Test
{
protected:
    // A fatal assertion here keeps the test body from running without a link.
    void SetUp() override { ASSERT_TRUE (rig.connectToFakePeer()); }

    /** Presses Generate and returns the request as the backend received it. */
    juce::var generate (const juce::String& prompt)
    {
        // The count is taken before the press, so a request left from an earlier call can't be
        // mistaken for this one.
        const int before = rig.peer->countOf ("/generate");
        rig.workflow.generateRequested (prompt);

        // On timeout the caller gets a void var, so its isObject check or field comparisons fail
        // rather than reading an older request.
        if (! runUntil ([&] { return rig.peer->countOf ("/generate") > before; }))
            return {};

        return util::parseJson (rig.peer->lastTextOf ("/generate"));
    }

    /** Lets the next Generate through without waiting for the first to end. */
    void endGeneration() { rig.appState.setGenerating (false); }

    /** True once the workflow has shown that the message came, and what it posted then has run. */
    bool sendFromBackend (const juce::String& address, const juce::String& json)
    {
        // Either a repaint or a message box counts as the sign of arrival. A box recorded earlier
        // would end the wait at once, so call this while the host has none.
        const int before = rig.host.repaints;
        rig.peer->send (address, json);
        return runUntil ([&] { return rig.host.repaints > before || ! rig.host.boxes.empty(); })
               && testsupport::handlePostedMessages();
    }

    /** The bridge's next datagram has reached the peer: whatever it sent before has arrived too. */
    bool aLaterDatagramArrives()
    {
        // This serves tests that expect nothing to be sent. Waiting for a later ping gives an
        // unwanted datagram time to show up, without a fixed delay.
        const int before = rig.peer->countOf ("/ping");
        return rig.bridge->sendPing() && runUntil ([&] { return rig.peer->countOf ("/ping") > before; });
    }

    // GoogleTest builds a new fixture for each test, so counters, folder and link start afresh
    // every time.
    testsupport::WorkflowRig rig;
};

/** Records what AppState tells its listeners. */
struct AppStateRecorder : AppState::Listener
{
    // Each callback just counts or stores its argument, so a test can tell a cancel from a failure
    // and see the order of link changes and progress.
    juce::StringArray failures;
    int cancellations = 0;
    std::vector<GenerationProgressInfo> progress;
    std::vector<bool> links;
    int started = 0, finished = 0;

    void generationStarted() override { ++started; }
    void generationFinished() override { ++finished; }
    void generationFailed (const juce::String& m) override { failures.add (m); }
    void generationCancelled() override { ++cancellations; }
    void progressChanged (const GenerationProgressInfo& info) override { progress.push_back (info); }
    void backendConnectionChanged (bool c) override { links.push_back (c); }
};
} // namespace

TEST_F (GenerationWorkflowTest, GenerateSendsOneRequestAndLogsOneLine)
{
    AppStateRecorder recorder;
    // The recorder is a local and the rig lives longer, so it is removed again at the end of the
    // test.
    rig.appState.addListener (&recorder);

    const auto request = generate ("lofi 85 BPM chill");
    ASSERT_TRUE (request.isObject());
    // The tempo comes out of the prompt text; nothing else in this test sets 85.
    EXPECT_EQ ((int) request["bpm"], 85);
    EXPECT_EQ (request["genre"].toString(), "auto");
    EXPECT_EQ ((int) request["bars"], 8);
    EXPECT_EQ ((int) request["num_takes"], 1);
    EXPECT_TRUE ((bool) request["render_audio"]);
    EXPECT_EQ (request["output_dir"].toString(), rig.output.getFullPathName());
    // This pins the order of the keys as well as their presence: instruments is written last.
    EXPECT_EQ (testsupport::keysOf (request).strings.getLast(), "instruments");
    EXPECT_EQ (request["request_id"].toString(), rig.workflow.getPendingRequestId());
    EXPECT_EQ (rig.workflow.getPendingRequestId().length(), 32);

    const auto log = rig.output.getChildFile ("juce_generate.log").loadFileAsString();
    // The trailing line break is trimmed first, since fromLines could otherwise count an empty
    // line after it.
    EXPECT_EQ (juce::StringArray::fromLines (log.trimEnd()).size(), 1);
    // The log line ends in CR LF, and its id is the same one the request carried, so log and
    // request can be matched.
    EXPECT_TRUE (log.endsWith (" | request_id=" + rig.workflow.getPendingRequestId() + " | prompt=lofi 85 BPM chill\r\n"));

    EXPECT_EQ (rig.workflow.getGenerationState(), GenerationState::requested);
    EXPECT_EQ (rig.workflow.getLastPrompt(), "lofi 85 BPM chill");
    EXPECT_TRUE (rig.appState.isGenerating());
    EXPECT_EQ (recorder.started, 1);
    EXPECT_EQ (rig.appState.getPrompt(), "") << "the project takes the prompt with its song";
    // Pressing Generate must leave no undo step for generation data.
    EXPECT_NE (rig.project().getUndoManager().getUndoDescription(), "Update Generation Data");
    EXPECT_EQ (rig.bridge->getConnectionState(), OSCBridge::Generating);

    // A second press while it runs sends nothing.
    rig.workflow.generateRequested ("another");
    // Without this wait the count below could read 1 merely because a second request was still on
    // its way.
    ASSERT_TRUE (aLaterDatagramArrives());
    EXPECT_EQ (rig.peer->countOf ("/generate"), 1);
    rig.appState.removeListener (&recorder);
}

TEST_F (GenerationWorkflowTest, TempoComesFromThePromptOrTheApplicationState)
{
    // 90 is the fallback, chosen to differ from every number in the prompts, so a result of 90
    // shows that the prompt gave no tempo.
    rig.appState.setBpm (90);
    const std::pair<const char*, int> cases[] = {
        { "a 128 bpm beat", 128 }, { "128bpm", 128 }, { "128 bpmx", 90 },
        { "x128 bpm", 90 }, { "300 bpm then 95 bpm", 95 }, { "bpm 120", 90 },
    };

    for (const auto& [prompt, bpm] : cases)
    {
        SCOPED_TRACE (prompt);
        const auto request = generate (prompt);
        EXPECT_EQ ((int) request["bpm"], bpm);
        // A press is refused while a generation runs, so without this the next case would time out
        // in generate.
        endGeneration();
    }
}

TEST_F (GenerationWorkflowTest, TheRequestCarriesPanelInputsAndArmedOverridesOnce)
{
    rig.host.inputs.promptPanelPresent = true;
    rig.host.inputs.autoPrompt = "An 8 bar instrumental track at 90 BPM";
    rig.host.inputs.plannerProviderId = "orvane_local";
    rig.host.inputs.options = util::parseJson (R"({"mood": "warm"})");
    rig.host.inputs.genreMixJson = R"({"schema_version": 1, "base_genre": "trap"})";
    rig.host.inputs.selectedInstrumentPath = "/kits/keys.sfz";
    // The spaces and the capital are deliberate: the request carries the id unchanged, yet it
    // still counts as auto and so is not remembered as a concrete genre.
    rig.workflow.setGenreId (" Auto ");
    rig.workflow.setNextGenerateOverrides (util::parseJson (R"({"duration_bars": 16, "duration_seconds": 30})"));

    // A prompt of nothing but spaces counts as empty, so the panel's automatic prompt takes its
    // place in the request and as the last prompt.
    const auto first = generate ("   ");
    EXPECT_EQ (first["prompt"].toString(), rig.host.inputs.autoPrompt);
    EXPECT_EQ (rig.workflow.getLastPrompt(), rig.host.inputs.autoPrompt);
    EXPECT_EQ (first["genre"].toString(), " Auto ");
    EXPECT_TRUE (rig.workflow.getLastConcreteGenreId().isEmpty());
    EXPECT_EQ ((int) first["bars"], 16);
    EXPECT_DOUBLE_EQ ((double) first["duration_seconds"], 30.0);
    // The override goes out twice, as the request's own bars and inside options, where it sits
    // beside the panel's mood.
    EXPECT_EQ ((int) first["options"]["duration_bars"], 16);
    EXPECT_EQ (first["options"]["mood"].toString(), "warm");
    EXPECT_EQ (first["genre_mix"]["base_genre"].toString(), "trap");
    EXPECT_EQ (first["planner_provider"].toString(), "orvane_local");
    // No track in this project supplies an instrument, so the selected path comes first in the
    // list.
    EXPECT_EQ (first["instruments"][0].toString(), "/kits/keys.sfz");
    // Overrides are used up by the request that carries them.
    EXPECT_TRUE (rig.workflow.getNextGenerateOverrides().isVoid());
    endGeneration();

    rig.workflow.setGenreId ("lofi");
    const auto second = generate ("again");
    // With the overrides spent, the bars fall back from 16 to 8 and the options hold the panel's
    // values alone.
    EXPECT_EQ ((int) second["bars"], 8);
    EXPECT_FALSE (second["options"].hasProperty ("duration_bars"));
    EXPECT_EQ (rig.workflow.getLastConcreteGenreId(), "lofi");
}

TEST_F (GenerationWorkflowTest, ConnectionGuardWaitsAndReconnectsAtMostOncePerSecond)
{
    juce::int64 clock = 100000;
    // The workflow reads its time from this local, so adding to it moves the clock without any
    // sleeping.
    rig.workflow.setClock ([&] { return clock; });
    rig.bridge->disconnect();

    // The first failed check, at 100000, asks the host to reconnect.
    EXPECT_FALSE (rig.workflow.getConnection().ensureBackendConnected ("Generate"));
    EXPECT_EQ (rig.workflow.getStatusText(), "Generate (waiting for server connection...)");
    clock += 400;
    rig.workflow.generateRequested ("lofi");
    // At 100400 just 400 ms have passed since that reconnect, so the press is refused without
    // another one.
    EXPECT_EQ (rig.host.reconnects, 1);
    clock += 800;
    EXPECT_FALSE (rig.workflow.getConnection().ensureBackendConnected ("Generate"));
    // At 101200 it is 1200 ms since the last reconnect, though 800 ms since the last attempt. The
    // second reconnect shows that the interval runs from reconnects; refused attempts don't extend
    // it.
    EXPECT_EQ (rig.host.reconnects, 2);

    // A refused press neither marks a generation as running nor sends a request.
    EXPECT_FALSE (rig.appState.isGenerating());
    EXPECT_EQ (rig.peer->countOf ("/generate"), 0);

    ASSERT_TRUE (rig.bridge->connect());
    ASSERT_TRUE (runUntil ([&] { return rig.bridge->getConnectionState() == OSCBridge::Connected; }));
    // The same guard lets the caller through once the bridge reports Connected, with no change to
    // the clock.
    EXPECT_TRUE (rig.workflow.getConnection().ensureBackendConnected ("Generate"));
}

TEST_F (GenerationWorkflowTest, CancelResetsTheStateWhetherOrNotAGenerationRuns)
{
    AppStateRecorder recorder;
    rig.appState.addListener (&recorder);

    // No generation has been started yet, but the cancel still tells listeners, sets the state and
    // goes out to the backend.
    rig.workflow.cancelRequested();
    EXPECT_TRUE (recorder.failures.isEmpty()) << "a cancel is no failure";
    EXPECT_EQ (recorder.cancellations, 1);
    EXPECT_EQ (rig.workflow.getStatusText(), "Generation cancelled");
    EXPECT_EQ (rig.workflow.getGenerationState(), GenerationState::cancelled);
    ASSERT_TRUE (runUntil ([&] { return rig.peer->countOf ("/cancel") == 1; }));
    // The cancel message carries no text, so it names no request.
    EXPECT_EQ (rig.peer->lastTextOf ("/cancel"), "");

    // A cancel on its way keeps the link up; a reconnect still leads back to Connected.
    EXPECT_TRUE (rig.bridge->isConnected());
    ASSERT_TRUE (rig.bridge->connect());
    ASSERT_TRUE (runUntil ([&] { return rig.bridge->getConnectionState() == OSCBridge::Connected; }));

    ASSERT_TRUE (generate ("lofi").isObject());
    EXPECT_TRUE (rig.appState.isGenerating());
    rig.workflow.cancelRequested();
    EXPECT_FALSE (rig.appState.isGenerating());
    // Two finishes for two cancels, although just one of them had a running generation to end.
    EXPECT_EQ (recorder.finished, 2);
    ASSERT_TRUE (runUntil ([&] { return rig.peer->countOf ("/cancel") == 2; }));
    EXPECT_GT (rig.host.clearedHighlights, 0);
    rig.appState.removeListener (&recorder);
}

TEST_F (GenerationWorkflowTest, AcknowledgementAndProgressOfThePendingRequest)
{
    AppStateRecorder recorder;
    rig.appState.addListener (&recorder);

    // Progress while no generation runs tells of none: the status line keeps to what the footer says.
    const auto idleStatus = rig.workflow.getStatusText();
    // Calling the handler directly takes effect at once, so the unchanged status can be checked
    // without waiting.
    rig.workflow.generationProgressReceived (0.5f, "rendering", "evil");
    EXPECT_EQ (rig.workflow.getStatusText(), idleStatus);
    EXPECT_TRUE (recorder.progress.empty());

    generate ("lofi");

    // An acknowledgement with a foreign id is ignored, and its task id t0 is not taken over.
    rig.workflow.generationAcknowledged ("someone_else", "t0");
    EXPECT_EQ (rig.workflow.getGenerationState(), GenerationState::requested);
    // An empty request id is taken to mean the pending request.
    rig.workflow.generationAcknowledged ({}, "t1");
    EXPECT_EQ (rig.workflow.getGenerationState(), GenerationState::acknowledged);
    EXPECT_EQ (rig.workflow.getPendingTaskId(), "t1");
    // A repeated acknowledgement without a task id must not wipe the t1 already known.
    rig.workflow.generationAcknowledged ({}, {});
    EXPECT_EQ (rig.workflow.getPendingTaskId(), "t1");
    // The trace shows the first 8 of the request id's 32 characters, followed by a time that the
    // test leaves open.
    EXPECT_TRUE (rig.workflow.getGenerationTrace().startsWith ("Gen: Ack received (" + rig.workflow.getPendingRequestId().substring (0, 8) + ") @ "));

    // An instrument scan reports through the same address, but is no generation progress.
    rig.workflow.generationProgressReceived (0.4f, "discovering_instruments", {});
    EXPECT_EQ (rig.workflow.getStatusText(), "Scanning instrument library...");
    // The scan's progress goes to the host with its fraction, even while a generation is pending,
    // and AppState's listeners hear nothing of it.
    ASSERT_EQ (rig.host.scanProgress.size(), 1u);
    EXPECT_FLOAT_EQ (rig.host.scanProgress[0].first, 0.4f);
    EXPECT_TRUE (recorder.progress.empty());

    // With an empty stage, the message stands in for it, so listeners get "Rendering" in both
    // fields.
    rig.workflow.generationProgressReceived (0.5f, {}, "Rendering");
    ASSERT_EQ (recorder.progress.size(), 1u);
    EXPECT_EQ (recorder.progress[0].stage, "Rendering");
    EXPECT_EQ (recorder.progress[0].message, "Rendering");
    EXPECT_FLOAT_EQ (rig.workflow.getProgressPercent(), 0.5f);
    EXPECT_EQ (rig.workflow.getStatusText(), "Rendering");
    rig.appState.removeListener (&recorder);
}

TEST_F (GenerationWorkflowTest, OnlyAnErrorOfTheRunningGenerationEndsIt)
{
    generate ("lofi");
    // The id is random for each request, so it has to be read here to build an error that matches.
    const auto id = rig.workflow.getPendingRequestId();

    // Another request's error: the generation goes on.
    ASSERT_TRUE (sendFromBackend ("/error", R"({"request_id": "fx_chain_1", "code": 500, "message": "FX chain rejected"})"));
    // An error with another id opens no box. It is gathered by the host and shown in the status
    // line, and the state stays at requested.
    EXPECT_TRUE (rig.host.boxes.empty());
    EXPECT_EQ (rig.host.gatheredErrors, juce::StringArray ({ "FX chain rejected" }));
    EXPECT_EQ (rig.workflow.getStatusText(), "Error: FX chain rejected");
    EXPECT_TRUE (rig.appState.isGenerating());
    EXPECT_EQ (rig.workflow.getGenerationState(), GenerationState::requested);

    // Its own error ends it.
    ASSERT_TRUE (sendFromBackend ("/error", R"({"request_id": ")" + id + R"(", "code": 503, "message": "Model offline"})"));
    // The matching id turns the same kind of message into a box, a failed state and the end of the
    // generation.
    EXPECT_EQ (rig.host.boxTitles(), juce::StringArray ({ "Generation Error" }));
    EXPECT_EQ (rig.host.boxes.back().message, "Model offline");
    EXPECT_EQ (rig.workflow.getGenerationState(), GenerationState::failed);
    EXPECT_FALSE (rig.appState.isGenerating());
}

TEST_F (GenerationWorkflowTest, ErrorsGoToTheOperationWaitingForThem)
{
    // The same code and text are sent twice, with and without a scan running, so the difference in
    // outcome comes from the scan alone.
    rig.host.scanRunning = true;
    rig.workflow.backendErrorReceived (102, "instrument folder missing");
    // The result is checked after posted messages have run, so work the handler defers is
    // included.
    ASSERT_TRUE (testsupport::handlePostedMessages());
    EXPECT_EQ (rig.workflow.getStatusText(), "Instrument scan failed: instrument folder missing");
    EXPECT_EQ (rig.host.scanFailures, juce::StringArray ({ "instrument folder missing" }));
    EXPECT_TRUE (rig.host.boxes.empty());

    rig.host.scanRunning = false;
    rig.workflow.backendErrorReceived (102, "instrument folder missing");
    ASSERT_TRUE (testsupport::handlePostedMessages());
    EXPECT_EQ (rig.workflow.getStatusText(), "Error: instrument folder missing");
    EXPECT_TRUE (rig.host.boxes.empty());
    // With no scan waiting, the error is gathered by the host instead of opening a box.
    EXPECT_EQ (rig.host.gatheredErrors, juce::StringArray ({ "instrument folder missing" }));

    // The host may claim an error for an operation of its own; here it takes code 400 and leaves
    // the rest.
    rig.host.claim = [] (int code, const juce::String&) { return code == 400; };
    rig.workflow.backendErrorReceived (400, "comp render failed");
    ASSERT_TRUE (testsupport::handlePostedMessages());
    // A claimed error goes no further: the gathered list keeps its one entry and the status still
    // shows the previous error.
    EXPECT_EQ (rig.host.gatheredErrors.size(), 1);
    EXPECT_EQ (rig.workflow.getStatusText(), "Error: instrument folder missing");
}

TEST_F (GenerationWorkflowTest, SchemaWarningWarnsAndRefusesNothing)
{
    generate ("lofi");
    // Client version 1 meets server version 2. The user gets a status line and a box, but the
    // running generation carries on.
    rig.workflow.schemaVersionWarning (1, 2, "Client schema version 1 differs from server version 2; continuing");
    ASSERT_TRUE (testsupport::handlePostedMessages());
    EXPECT_EQ (rig.workflow.getStatusText(), "Warning: Client schema version 1 differs from server version 2; continuing");
    ASSERT_EQ (rig.host.boxes.size(), 1u);
    EXPECT_EQ (rig.host.boxes[0].title, "Protocol Version Mismatch");
    EXPECT_TRUE (rig.host.boxes[0].message.endsWith ("\n\nGeneration will proceed with best-effort compatibility."));
    EXPECT_TRUE (rig.appState.isGenerating());
}

TEST_F (GenerationWorkflowTest, AGenrePackReplyPastItsBoundIsToldNotDroppedSilently)
{
    testsupport::FakeJsonRpcServer rpc;
    // The server announces an oversized reply, which the client has to refuse.
    rpc.setMisbehaviour (testsupport::FakeJsonRpcServer::Misbehaviour::declaredHuge);
    JsonRpcClient client (rpc.getEndpoint());
    rig.workflow.getGenreLists().setJsonRpcClient (&client);

    rig.workflow.getGenreLists().requestGenres();
    // The reply is handled asynchronously, so the test polls the status, with a longer limit than
    // the default.
    ASSERT_TRUE (runUntil ([&] { return rig.workflow.getStatusText().startsWith ("Genre packs not loaded: "); }, 20000))
        << rig.workflow.getStatusText();
    EXPECT_TRUE (rig.workflow.getStatusText().contains ("JSON-RPC reply")) << rig.workflow.getStatusText();
    // A refused reply hands the host no packs, not even an empty entry.
    EXPECT_TRUE (rig.host.genrePacks.isEmpty());
    // The client is destroyed at the end of this test, before the rig, so the genre lists must
    // drop their pointer first.
    rig.workflow.getGenreLists().setJsonRpcClient (nullptr);
}

TEST_F (GenerationWorkflowTest, LinkChangesSetTheStatusAndFetchTheGenresBothWays)
{
    testsupport::FakeJsonRpcServer rpc;
    rpc.setReply (200, R"({"jsonrpc": "2.0", "id": "x", "result": {"genres": [{"id": "lofi"}]}})");
    JsonRpcClient client (rpc.getEndpoint());
    rig.workflow.getGenreLists().setJsonRpcClient (&client);

    AppStateRecorder sender, other;
    rig.appState.addListener (&sender);
    rig.appState.addListener (&other);
    // The sender has already acted on the change it reports, so it is left out when AppState tells
    // the listeners; the other recorder shows that everyone else still hears it.
    rig.workflow.getConnection().setConnectionNoticeSender (&sender);

    const int linkUps = rig.host.linkUps;   // one already, from connecting
    // Connecting in SetUp may already have asked for genres, so the checks compare with this count
    // rather than with zero.
    const int genreRequests = rig.peer->countOf ("/genres");
    rig.workflow.getConnection().backendConnectionChanged (false);
    EXPECT_EQ (rig.workflow.getStatusText(), "Server not running");
    EXPECT_EQ (rig.host.linkUps, linkUps);
    // Losing the link must not trigger a fetch.
    EXPECT_EQ (rig.peer->countOf ("/genres"), genreRequests);

    rig.workflow.getConnection().backendConnectionChanged (true);
    EXPECT_EQ (rig.workflow.getStatusText(), "Ready");
    EXPECT_EQ (rig.host.linkUps, linkUps + 1);
    EXPECT_EQ (other.links, (std::vector<bool> { false, true }));
    EXPECT_TRUE (sender.links.empty());
    EXPECT_TRUE (rig.appState.backendConnected);

    // Link-up asks by two routes, an OSC message to the peer and a JSON-RPC call to the server.
    // Both run asynchronously, so the test waits until each has left its mark.
    ASSERT_TRUE (runUntil ([&] { return rig.peer->countOf ("/genres") > genreRequests && ! rig.host.genrePacks.isEmpty(); }));
    EXPECT_EQ (rig.peer->lastTextOf ("/genres"), "{}");
    const auto call = util::parseJson (rpc.getLastBody());
    EXPECT_EQ (call["method"].toString(), "genre/list_packs");
    // Comparing the serialised text pins the order of the parameters as well as their values.
    EXPECT_EQ (util::toJson (call["params"]), R"({"schema_version": 1, "include_abstract": false})");
    EXPECT_EQ (util::parseJson (rig.host.genrePacks[0])["genres"][0]["id"].toString(), "lofi");

    rig.appState.removeListener (&sender);
    rig.appState.removeListener (&other);
    rig.workflow.getGenreLists().setJsonRpcClient (nullptr);
}

TEST_F (GenerationWorkflowTest, GenreMixStatusFollowsTheComposeReply)
{
    GenreMix mix;
    mix.baseGenre = "trap";

    testsupport::FakeJsonRpcServer rpc;
    // The display name is empty on purpose: the status then falls back to the base genre, trap.
    rpc.setReply (200, R"({"jsonrpc": "2.0", "id": "x", "result": {"display_name": "", "mix_id": "m1"}})");
    JsonRpcClient client (rpc.getEndpoint());
    rig.workflow.getGenreLists().setJsonRpcClient (&client);

    rig.workflow.getGenreLists().onGenreMixChanged (mix, true);
    // This is shown at once, before the server has replied; the reply then changes active to
    // ready.
    EXPECT_EQ (rig.workflow.getStatusText(), "Genre mix active: trap");
    ASSERT_TRUE (runUntil ([&] { return rig.workflow.getStatusText() == "Genre mix ready: trap"; }));
    EXPECT_EQ (rig.host.promptPanelStatuses.back(), std::make_pair (juce::String ("Genre Mix"), juce::String ("Ready: trap")));

    // Nothing listens: the mix stays active locally.
    JsonRpcClient offline ("http://127.0.0.1:" + juce::String (testsupport::freeUdpPort()));
    rig.workflow.getGenreLists().setJsonRpcClient (&offline);
    rig.workflow.getGenreLists().onGenreMixChanged (mix, true);
    // A failed call changes the wording but does not drop the mix, which the panel reports as
    // active locally.
    ASSERT_TRUE (runUntil ([&] { return rig.workflow.getStatusText() == "Genre mix preview offline: trap"; }));
    EXPECT_EQ (rig.host.promptPanelStatuses.back().second, "Active locally: trap");

    rig.workflow.getGenreLists().onGenreMixChanged (mix, false);
    // Clearing the mix needs no reply, so its status can be checked straight away, even with the
    // server unreachable.
    EXPECT_EQ (rig.workflow.getStatusText(), "Genre mix cleared");
    rig.workflow.getGenreLists().setJsonRpcClient (nullptr);
}
