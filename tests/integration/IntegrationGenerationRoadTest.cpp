#include "WorkflowStandInRig.h"

#include "StandInRig.h"
#include "backend/JsonRpcClient.h"
#include "project/Identifiers.h"
#include "util/Json.h"

#include <gtest/gtest.h>

using testsupport::runUntil;

// The generation road of the application against the real stand-in backend, one failure path at a time.

namespace
{
// An upper bound for a wait, not an expected duration; the timing tests measure elapsed time
// themselves.
constexpr int generationTimeoutMs = 60000;

// Fractional milliseconds from the high-resolution counter, which does not follow changes to the
// wall clock. Only differences between two readings mean anything.
double nowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

// A box that is already listed satisfies this at once, so it detects the first box of a rig and
// not a further one.
bool waitForBox (testsupport::WorkflowStandInRig& rig, int timeoutMs)
{
    return runUntil ([&] { return ! rig.app.host.boxes.empty(); }, timeoutMs);
}

// A box also ends the wait, so that a failed generation is reported at once instead of after the
// full minute. True therefore does not mean that anything was applied: callers assert that there
// are no boxes before they look at the results.
bool waitForApplied (testsupport::WorkflowStandInRig& rig, size_t count = 1)
{
    return runUntil ([&] { return rig.app.host.applied.size() >= count || ! rig.app.host.boxes.empty(); },
                     generationTimeoutMs);
}
} // namespace

TEST (IntegrationGenerationRoad, NoAcknowledgementEndsTheGenerationAfterFiveSeconds)
{
    // Real watchdog times: the box must come 5 to 6 s after the request.
    testsupport::WorkflowStandInRig rig ({ "--no-fluidsynth", "--no-ack", "--delay", "8" });
    ASSERT_TRUE (rig.start()) << rig.backend.getLog();

    // Read before the request goes out, so the measured time can't come out shorter than the
    // watchdog's own and the 5000 ms floor can be strict.
    const auto sent = nowMs();
    rig.app.workflow.generateRequested ("a 128 bpm beat");
    // The wait outlasts the 6500 ms ceiling below, so a box that is somewhat late fails there with
    // its measured time.
    ASSERT_TRUE (waitForBox (rig, 9000)) << rig.backend.getLog();
    const auto elapsed = nowMs() - sent;

    EXPECT_GE (elapsed, 5000.0);
    // Five seconds, up to one more for the watchdog tick, and half a second of slack.
    EXPECT_LE (elapsed, 6500.0);
    EXPECT_EQ (rig.app.host.boxes[0].title, "Generation Error");
    EXPECT_EQ (rig.app.host.boxes[0].message, "Server failed to acknowledge generation request");
    EXPECT_EQ (rig.app.workflow.getGenerationState(), GenerationState::failed);
    EXPECT_FALSE (rig.app.appState.isGenerating());
}

TEST (IntegrationGenerationRoad, SilenceAfterTheAcknowledgementTimesOut)
{
    // A fifth of the real times: 6 s of silence with a 200 ms watchdog tick.
    const auto timings = testsupport::scaledTimings (5);
    testsupport::WorkflowStandInRig rig ({ "--no-fluidsynth", "--silent-after-ack", "--delay", "60" }, timings);
    ASSERT_TRUE (rig.start()) << rig.backend.getLog();

    // The waits are bounded generously for a loaded machine. The silence starts at the
    // acknowledgement, which the bridge hears after the request went and before the window does.
    const auto sent = nowMs();
    rig.app.workflow.generateRequested ("lofi 85 BPM chill");
    ASSERT_TRUE (runUntil ([&] { return rig.app.workflow.getGenerationState() == GenerationState::acknowledged; }, generationTimeoutMs))
        << rig.backend.getLog();
    // Taken after the workflow has shown the acknowledgement, so the silence has already begun by
    // this reading.
    const auto acknowledged = nowMs();

    ASSERT_TRUE (waitForBox (rig, generationTimeoutMs)) << rig.backend.getLog();
    const auto boxed = nowMs();

    // The bridge's clock counts whole milliseconds, so its silence can start up to one before ours.
    EXPECT_GE (boxed - sent, (double) timings.silenceTimeoutMs - 1.0) << "timed out before the silence was over";
    // With a 6000 ms time-out the box may come up to 12000 ms after this reading, which leaves
    // room for the 200 ms tick and a slow machine. The floor above uses the earlier reading
    // instead, because only that one surely precedes the silence.
    EXPECT_LT (boxed - acknowledged, 2.0 * timings.silenceTimeoutMs) << "the silence clock did not start at the acknowledgement";
    EXPECT_EQ (rig.app.host.boxes[0].title, "Generation Error");
    EXPECT_EQ (rig.app.host.boxes[0].message, "Generation timed out (server stopped responding)");
    EXPECT_FALSE (rig.app.appState.isGenerating());
    EXPECT_TRUE (rig.app.host.applied.empty());
}

TEST (IntegrationGenerationRoad, ADroppedCompletionStillAppliesOnceThroughThePoll)
{
    testsupport::WorkflowStandInRig rig ({ "--no-fluidsynth", "--drop", "/complete", "--delay", "3" });
    ASSERT_TRUE (rig.start()) << rig.backend.getLog();

    rig.app.workflow.generateRequested ("lofi 85 BPM chill");
    ASSERT_TRUE (runUntil ([&] { return rig.app.workflow.getPendingTaskId().isNotEmpty(); }));
    // Copied while the task is pending, because the poll times are looked up by this id after the
    // generation has ended.
    const auto taskId = rig.app.workflow.getPendingTaskId();

    ASSERT_TRUE (waitForApplied (rig)) << rig.backend.getLog();
    ASSERT_TRUE (rig.app.host.boxes.empty()) << rig.app.host.boxes[0].message;
    // Gives a late poll the chance to deliver the same result again; without this the counts of
    // one below would be taken too early to show a second application.
    ASSERT_TRUE (rig.pollsDueWithin (2 * GenerationWorkflow::taskPollIntervalMs));

    EXPECT_EQ (rig.app.host.applied.size(), 1u);
    EXPECT_EQ (rig.app.host.summaries.size(), 1u);
    EXPECT_TRUE (rig.recorder.results.empty());   // nothing came over OSC
    EXPECT_EQ (rig.bridge->getConnectionState(), OSCBridge::Connected);
    EXPECT_TRUE (rig.bridge->getPendingRequestId().isEmpty());

    // The polls went out at least 750 ms apart, and stopped with the result. These are arrival times
    // at the stand-in, which also carry each poll thread's start and connection time, so a loaded
    // machine can bring two arrivals somewhat closer than their sends were.
    const auto polls = rig.statusPollTimes (taskId);
    // Also keeps the loop below from passing on an empty list: three arrivals give at least two
    // gaps to compare.
    ASSERT_GE (polls.size(), 3u) << rig.backend.getLog();

    // Arrival times are in seconds, so 0.6 allows 150 ms of jitter against the 750 ms interval.
    for (size_t i = 1; i < polls.size(); ++i)
        EXPECT_GE (polls[i] - polls[i - 1], 0.6) << "poll " << i;

    // Polling that had gone on would add arrivals during these two intervals and change the count.
    ASSERT_TRUE (rig.pollsDueWithin (2 * GenerationWorkflow::taskPollIntervalMs));
    EXPECT_EQ (rig.statusPollTimes (taskId).size(), polls.size());
}

TEST (IntegrationGenerationRoad, ACompletionFromAnotherProgramIsDroppedAndTheBackendsResultApplied)
{
    testsupport::WorkflowStandInRig rig ({ "--no-fluidsynth", "--delay", "3" });
    ASSERT_TRUE (rig.start()) << rig.backend.getLog();

    testsupport::TempFolder outside;
    // A real song file, so that a missing file can't be the reason the forged result is not
    // applied.
    const auto forged = testsupport::writeMidiSong (outside.getChildFile ("forged.mid"), { { "Keys", 0, 4 } }, 2, 90.0);

    rig.app.workflow.generateRequested ("lofi 85 BPM chill");
    ASSERT_TRUE (runUntil ([&] { return rig.bridge->getPendingRequestId().isNotEmpty(); }));
    const auto requestId = rig.bridge->getPendingRequestId();

    // Another program of the same user knows the request id and the app's port; it is not the backend.
    juce::DatagramSocket forger;
    // Port 0 lets the system pick a free port, which gives the forged messages a source port of
    // their own.
    ASSERT_TRUE (forger.bindToPort (0, "127.0.0.1"));
    juce::OSCSender sender;
    ASSERT_TRUE (sender.connectToSocket (forger, "127.0.0.1", rig.receivePort));

    // One message carries the correct pending id and one an empty id, so the sender has to be told
    // apart by something other than the id.
    for (const auto& id : { requestId, juce::String() })
        ASSERT_TRUE (sender.send ("/complete", "{\"request_id\": \"" + id + "\", \"success\": true, \"midi_path\": \""
                                                   + forged.getFullPathName() + "\"}"));

    // Both must be counted as foreign first; otherwise the test could pass merely because the
    // datagrams had not arrived.
    ASSERT_TRUE (runUntil ([&] { return rig.bridge->getForeignDatagramCount() >= 2; }));
    ASSERT_TRUE (waitForApplied (rig)) << rig.backend.getLog();
    ASSERT_TRUE (rig.app.host.boxes.empty()) << rig.app.host.boxes[0].message;

    ASSERT_EQ (rig.app.host.applied.size(), 1u);
    const auto& applied = rig.app.host.applied[0].first;
    EXPECT_EQ (applied.requestId, requestId);
    // The first forged message had the same request id, so it is the path that shows whose result
    // was applied.
    EXPECT_NE (applied.midiPath, forged.getFullPathName());
    EXPECT_TRUE (juce::File (applied.midiPath).existsAsFile()) << applied.midiPath;
    ASSERT_EQ (rig.recorder.results.size(), 1u) << "only the backend's own result reached the listeners";
}

TEST (IntegrationGenerationRoad, AFailedGenerationIsAnErrorOnEveryPath)
{
    struct Case
    {
        const char* name;
        juce::StringArray hooks;
        const char* message;
    };

    const Case cases[] = {
        { "an error message", { "--fail-generate", "503:Model server overloaded" }, "Model server overloaded" },
        { "a failed result over OSC", { "--fail-result", "507:Renderer ran out of memory" }, "Renderer ran out of memory" },
        { "a failed result through the poll", { "--fail-result", "507:Renderer ran out of memory", "--drop", "/complete" },
          "Renderer ran out of memory" },
    };

    // A failed ASSERT leaves the whole test, so the cases after it do not run; the trace names the
    // one that failed.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto hooks = c.hooks;
        hooks.add ("--no-fluidsynth");
        // A fresh rig for each case keeps the boxes and statuses of the previous one out of the
        // checks.
        testsupport::WorkflowStandInRig rig (hooks);
        ASSERT_TRUE (rig.start()) << rig.backend.getLog();

        rig.app.workflow.generateRequested ("boom bap beat");
        ASSERT_TRUE (waitForBox (rig, 20000)) << rig.backend.getLog();
        // A failure can be reported over OSC and by the poll as well, so time is left for a second
        // report before the boxes are compared.
        ASSERT_TRUE (rig.pollsDueWithin (2 * GenerationWorkflow::taskPollIntervalMs));

        // Comparing the whole list proves that there was exactly one box, not just that the first
        // has this title.
        EXPECT_EQ (rig.app.host.boxTitles(), juce::StringArray ({ "Generation Error" }));
        EXPECT_EQ (rig.app.host.boxes[0].message, c.message);
        EXPECT_EQ (rig.app.workflow.getStatusText(), juce::String ("Error: ") + c.message);
        EXPECT_TRUE (rig.app.host.applied.empty());
        EXPECT_FALSE (rig.app.appState.isGenerating());
    }
}

TEST (IntegrationGenerationRoad, FinishedTasksWithoutAResultGiveUpAfterFiveAnswers)
{
    testsupport::WorkflowStandInRig rig ({ "--no-fluidsynth", "--drop", "/complete", "--status-without-result" });
    ASSERT_TRUE (rig.start()) << rig.backend.getLog();

    rig.app.workflow.generateRequested ("boom bap beat");
    ASSERT_TRUE (runUntil ([&] { return rig.app.workflow.getPendingTaskId().isNotEmpty(); }));
    const auto taskId = rig.app.workflow.getPendingTaskId();

    ASSERT_TRUE (waitForBox (rig, 30000)) << rig.backend.getLog();
    EXPECT_EQ (rig.app.host.boxes[0].message, "Backend reported completion but no result payload was returned");
    EXPECT_EQ (rig.app.host.statuses.strings.getLast(),
               "Error: Backend reported completion but no result payload was returned");

    // Five terminal answers (any running ones before them came earlier), and no sixth poll after the last.
    const auto pollsAtError = rig.statusPollTimes (taskId).size();
    ASSERT_TRUE (rig.pollsDueWithin (3 * GenerationWorkflow::taskPollIntervalMs));
    EXPECT_EQ (rig.statusPollTimes (taskId).size(), pollsAtError);
    int waits = 0;

    for (const auto& status : rig.app.host.statuses)
        waits += status == "Finalizing result..." ? 1 : 0;

    // With a limit of five, the first four answers without a result each show the waiting status
    // and the fifth shows the error instead.
    EXPECT_EQ (waits, GenerationWorkflow::missingResultLimit - 1);
    EXPECT_TRUE (rig.app.host.applied.empty());
}

TEST (IntegrationGenerationRoad, ASchemaWarningWarnsAndTheSongStillArrives)
{
    testsupport::WorkflowStandInRig rig ({ "--no-fluidsynth", "--schema-warning" });
    ASSERT_TRUE (rig.start()) << rig.backend.getLog();

    rig.app.workflow.generateRequested ("lofi 85 BPM chill");
    // Waits on the applied results alone: waitForApplied would return as soon as the warning's box
    // appeared, possibly before the song.
    ASSERT_TRUE (runUntil ([&] { return rig.app.host.applied.size() == 1; }, generationTimeoutMs)) << rig.backend.getLog();

    ASSERT_EQ (rig.app.host.boxes.size(), 1u);
    EXPECT_EQ (rig.app.host.boxes[0].title, "Protocol Version Mismatch");
    EXPECT_EQ (rig.app.host.boxes[0].message,
               "Client schema version 1 differs from server version 2; continuing"
               "\n\nGeneration will proceed with best-effort compatibility.");
    EXPECT_TRUE (rig.app.host.statuses.contains ("Warning: Client schema version 1 differs from server version 2; continuing"));
}

TEST (IntegrationGenerationRoad, CancelLeavesTheProjectAsTheUserHasIt)
{
    // The stand-in finishes the cancelled job anyway and sends its song, as one already on its way.
    testsupport::WorkflowStandInRig rig ({ "--no-fluidsynth", "--delay", "3", "--finish-cancelled" });
    ASSERT_TRUE (rig.start()) << rig.backend.getLog();
    rig.app.project().getTracks().addMidiTrack ("My Edit", "default_sine", true);
    // A ValueTree is a handle to shared data, so a plain assignment would follow later changes and
    // the comparison at the end could never fail. The deep copy keeps the state from before the
    // request.
    const auto mixerBefore = rig.app.project().getMixerNode().createCopy();

    rig.app.workflow.generateRequested ("lofi 85 BPM chill");
    ASSERT_TRUE (runUntil ([&] { return rig.app.workflow.getGenerationState() == GenerationState::acknowledged; }));
    rig.app.workflow.cancelRequested();
    EXPECT_EQ (rig.app.workflow.getStatusText(), "Generation cancelled");

    // The stand-in confirms the cancel, which brings the link back; then its late song is heard and dropped.
    ASSERT_TRUE (runUntil ([&] { return rig.bridge->getConnectionState() == OSCBridge::Connected; }));
    // The emptiness checks below mean something only once the late song has really arrived; before
    // that they would hold anyway.
    ASSERT_TRUE (runUntil ([&] { return rig.bridge->getHeardCount ("/complete") == 1; }, generationTimeoutMs)) << rig.backend.getLog();
    EXPECT_EQ (rig.bridge->getDroppedResultCount(), 1);

    EXPECT_TRUE (rig.app.host.applied.empty());
    EXPECT_TRUE (rig.app.host.boxes.empty());
    EXPECT_TRUE (rig.app.project().getMixerNode().isEquivalentTo (mixerBefore));
    EXPECT_FALSE (rig.app.appState.isGenerating());
}

TEST (IntegrationGenerationRoad, ComingUpFetchesTheGenresOverBothChannels)
{
    testsupport::WorkflowStandInRig rig ({ "--no-fluidsynth" });
    // Declared after the rig and so destroyed before it, while the rig's genre lists hold only a
    // plain pointer to it.
    std::unique_ptr<JsonRpcClient> client;
    ASSERT_TRUE (rig.start ([&]
                            {
                                client = std::make_unique<JsonRpcClient> (rig.backend.getEndpoint());
                                rig.app.workflow.getGenreLists().setJsonRpcClient (client.get());
                            }))
        << rig.backend.getLog();

    // The recorder's text and the host's genre packs are separate records, and both must be
    // filled, in whichever order they come.
    ASSERT_TRUE (runUntil ([&] { return rig.recorder.lastText ("genres").isNotEmpty()
                                        && ! rig.app.host.genrePacks.isEmpty(); }, 5000));
    EXPECT_EQ (rig.app.workflow.getStatusText(), "Ready");
    EXPECT_TRUE (util::parseJson (rig.recorder.lastText ("genres"))["genres"].isArray());
    EXPECT_TRUE (util::parseJson (rig.app.host.genrePacks[0])["genres"].isArray());
    // Detaches the client before it goes out of scope, so the genre lists are not left with a
    // dangling pointer.
    rig.app.workflow.getGenreLists().setJsonRpcClient (nullptr);
}
