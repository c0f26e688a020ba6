/*
 * Checks how a generation is followed by asking the backend for the status of its task. Some tests
 * hand a TaskPollReply straight to the workflow and then run the posted messages; others let a
 * Ticker drive real requests to a local fake server. Either way the outcome is read from the
 * workflow state and the recording host. Polling needs an acknowledged generation with a task id,
 * which startPolledGeneration sets up, and an endpoint when requests are to go out.
 */
#include "GenerationFixtures.h"

#include "backend/FakeJsonRpcServer.h"
#include "main/generation/TaskStatusPoll.h"
#include "support/PostedMessages.h"
#include "util/Json.h"

#include <gtest/gtest.h>

using testsupport::runUntil;

namespace
{
/** Ticks the workflow every 33 ms, as the main component's timer does. */
struct Ticker : private juce::Timer
{
    explicit Ticker (GenerationWorkflow& w) : workflow (w) { startTimer (33); }
    // Stops the callbacks before the members go, so no tick can use the workflow reference during
    // destruction.
    ~Ticker() override { stopTimer(); }

    /** Runs the message loop until a tick has come later than `ms` from now: any poll due by then
        has been started. */
    bool tickedFor (double ms)
    {
        // The tick has to be later than this moment, so one that ran just before the call does not
        // count.
        const auto until = juce::Time::getMillisecondCounterHiRes() + ms;
        return runUntil ([this, until] { return lastTickMs > until; });
    }

    void timerCallback() override
    {
        workflow.timerTick();
        // Set after timerTick has returned, so a late enough time proves that the workflow
        // finished that tick.
        lastTickMs = juce::Time::getMillisecondCounterHiRes();
    }

    GenerationWorkflow& workflow;
    double lastTickMs = 0.0;
};

class TaskPollTest : public ::testing::Test
{
protected:
    TaskPollTest()
    {
        // A completed task names a MIDI file, so a real one is needed for the result to be
        // applied.
        midi = testsupport::writeMidiSong (rig.output.getChildFile ("polled.mid"), { { "Keys", 0, 4 } }, 2, 120.0);
    }

    /** A generation acknowledged with a task, as Generate and the acknowledgement leave it. */
    void startPolledGeneration (const juce::String& taskId = "t1")
    {
        // A new id for each generation; replies quote it through the RID placeholder.
        requestId = juce::Uuid().toString();
        // The order follows a real run: the request is sent, the application is marked as
        // generating, then the acknowledgement brings the task id to poll for.
        rig.workflow.markRequestSent (requestId, true);
        rig.appState.setGenerating (true);
        rig.workflow.generationAcknowledged (requestId, taskId);
    }

    TaskPollReply reply (const juce::String& json, const juce::String& taskId = "t1")
    {
        TaskPollReply r;
        r.taskId = taskId;
        // The placeholders are filled in before parsing. The replacement is case-sensitive, so the
        // value "MIDI" changes while the key "midi_path" does not.
        r.response = util::parseJson (juce::String (json).replace ("MIDI", midi.getFullPathName()).replace ("RID", requestId));
        return r;
    }

    void apply (const TaskPollReply& r)
    {
        rig.workflow.applyTaskPollReply (r);
        // Applying a reply may post its notices instead of delivering them at once, so the queue
        // is emptied before the caller checks anything.
        ASSERT_TRUE (testsupport::handlePostedMessages());
    }

    testsupport::WorkflowRig rig;
    juce::File midi;
    juce::String requestId;
};
} // namespace

TEST (TaskStatusPoll, RequestBodyIsTheFixedGetStatusCall)
{
    EXPECT_EQ (buildTaskStatusRequest ("abc"),
               R"({"jsonrpc": "2.0", "id": 1, "method": "get_status", "params": {"task_id": "abc"}})");
}

TEST_F (TaskPollTest, RepliesThatCarryNothingChangeNothing)
{
    startPolledGeneration();
    // In turn: an unknown task, an error from the backend, a running task with no text to show,
    // and a reply that is not an object. None may end the generation or touch the status line,
    // because a later poll can still succeed.
    const char* const quiet[] = {
        R"({"result": {"found": false}})",
        R"({"error": {"code": -32601}})",
        R"({"result": {"found": true, "status": "running", "progress": {"percent": 0.5, "step": "", "message": ""}}})",
        R"([1, 2])",
    };

    for (const auto* json : quiet)
    {
        SCOPED_TRACE (json);
        apply (reply (json));
        EXPECT_EQ (rig.workflow.getGenerationState(), GenerationState::acknowledged);
        EXPECT_EQ (rig.workflow.getPendingTaskId(), "t1");
        EXPECT_TRUE (rig.host.statuses.isEmpty());
    }

    // A call that failed on the way has an error and no response. It frees the in-flight flag, so
    // the next poll can go out.
    TaskPollReply failedCall;
    failedCall.taskId = "t1";
    failedCall.error = "No response (connection failed)";
    apply (failedCall);
    EXPECT_TRUE (rig.host.statuses.isEmpty());
    EXPECT_FALSE (rig.workflow.isTaskPollInFlight());

    // A reply for an older task only clears the in-flight flag.
    apply (reply (R"({"result": {"found": true, "status": "completed", "result": {"success": true, "midi_path": "MIDI"}}})", "t0"));
    EXPECT_TRUE (rig.host.applied.empty());
}

TEST_F (TaskPollTest, ProgressAndACompletedTaskFeedTheSameNotices)
{
    startPolledGeneration();
    apply (reply (R"({"result": {"found": true, "status": "running", "progress": {"percent": 0.25, "step": "planning", "message": ""}}})"));
    // The message is empty, so the step name is shown in its place.
    EXPECT_EQ (rig.workflow.getStatusText(), "planning");
    EXPECT_FLOAT_EQ (rig.workflow.getProgressPercent(), 0.25f);

    // The capital in "Completed" is deliberate: the status is matched whatever its case.
    apply (reply (R"({"result": {"found": true, "status": "Completed",
                     "result": {"request_id": "RID", "success": true, "midi_path": "MIDI"}}})"));
    ASSERT_TRUE (runUntil ([&] { return ! rig.host.applied.empty(); }));
    EXPECT_EQ (rig.workflow.getGenerationState(), GenerationState::completed);
    EXPECT_TRUE (rig.workflow.getPendingTaskId().isEmpty());
    // "polled" is the name of the MIDI file without its extension.
    EXPECT_EQ (rig.workflow.getStatusText(), "Generated dry/unmastered MIDI preview/fallback: polled (no live FX/mastering)");
}

TEST_F (TaskPollTest, AFailedTaskIsAnErrorWithATextEvenWhenItGivesNone)
{
    startPolledGeneration();
    apply (reply (R"({"result": {"found": true, "status": "failed",
                     "result": {"request_id": "RID", "success": false, "error_code": 0, "error_message": ""}}})"));
    ASSERT_TRUE (runUntil ([&] { return ! rig.host.boxes.empty(); }));
    EXPECT_EQ (rig.host.boxTitles(), juce::StringArray ({ "Generation Error" }));
    // Neither the code 0 nor the empty message tells the user anything, so a general text is used.
    EXPECT_EQ (rig.host.boxes[0].message, "Generation failed");
    EXPECT_EQ (rig.workflow.getGenerationState(), GenerationState::failed);
    EXPECT_FALSE (rig.appState.isGenerating());
    EXPECT_TRUE (rig.host.applied.empty());
}

TEST_F (TaskPollTest, FiveTerminalAnswersWithoutAResultGiveUpAndPollNoMore)
{
    testsupport::FakeJsonRpcServer rpc;
    // Says completed but has no "result" member, and the server repeats it for each poll.
    rpc.setReply (200, R"({"jsonrpc": "2.0", "id": 1, "result": {"found": true, "status": "completed"}})");
    rig.workflow.setTaskPollEndpoint (rpc.getEndpoint());
    startPolledGeneration ("task_without_result");

    Ticker ticker (rig.workflow);
    ASSERT_TRUE (runUntil ([&] { return ! rig.host.boxes.empty(); }));
    EXPECT_EQ (rig.host.statuses.strings.getFirst(), "Finalizing result...");
    EXPECT_EQ (rig.host.statuses.size(), 5);   // four waits, then the error
    EXPECT_EQ (rig.host.boxes[0].title, "Generation Error");
    EXPECT_EQ (rig.host.boxes[0].message, "Backend reported completion but no result payload was returned");

    // Two intervals are long enough for a sixth poll to be started, so a count still at 5 shows
    // that polling has ended.
    ASSERT_TRUE (ticker.tickedFor (2 * GenerationWorkflow::taskPollIntervalMs));
    EXPECT_FALSE (rig.workflow.isTaskPollInFlight());
    EXPECT_EQ (rpc.getRequestCount(), 5);
    EXPECT_EQ (util::parseJson (rpc.getLastBody())["params"]["task_id"].toString(), "task_without_result");
    EXPECT_TRUE (rpc.getLastHeaders().containsIgnoreCase ("Content-Type: application/json"));
}

namespace
{
/** Keeps every line the application logs while it lives. */
struct CapturedLog : juce::Logger
{
    // The logger is registered by plain pointer and stays owned by the test, so the destructor has
    // to unregister it before the object goes.
    CapturedLog() { juce::Logger::setCurrentLogger (this); }
    ~CapturedLog() override { juce::Logger::setCurrentLogger (nullptr); }

    void logMessage (const juce::String& line) override
    {
        // Lines can come from a background thread while the test searches them.
        const juce::ScopedLock sl (lock);
        lines.add (line);
    }

    bool contains (const juce::String& text) const
    {
        const juce::ScopedLock sl (lock);
        return lines.joinIntoString ("\n").contains (text);
    }

    juce::CriticalSection lock;
    juce::StringArray lines;
};
} // namespace

TEST_F (TaskPollTest, AStatusReplyWithoutEndIsGivenUpAtItsBoundAndLogged)
{
    using Misbehaviour = testsupport::FakeJsonRpcServer::Misbehaviour;
    // One server never stops sending and meets the size bound; the other sends so slowly that it
    // meets the time bound.
    const std::pair<Misbehaviour, const char*> cases[] = {
        { Misbehaviour::endless, "JSON-RPC reply larger than 8 MiB" },
        { Misbehaviour::drip, "JSON-RPC reply did not arrive within 12 seconds" },
    };

    for (const auto& [misbehaviour, problem] : cases)
    {
        SCOPED_TRACE (problem);
        // Created anew for each case, so the failure line of the first cannot satisfy the wait of
        // the second.
        CapturedLog log;
        testsupport::FakeJsonRpcServer rpc;
        rpc.setMisbehaviour (misbehaviour);
        rig.workflow.setTaskPollEndpoint (rpc.getEndpoint());
        startPolledGeneration();

        Ticker ticker (rig.workflow);
        const auto started = juce::Time::getMillisecondCounterHiRes();
        // The limit is 60 seconds, well above the 12 second bound, so a slow machine fails at the
        // clearer check below and not here.
        ASSERT_TRUE (runUntil ([&] { return log.contains ("failed: "); }, 60000));
        const auto seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
        EXPECT_TRUE (log.contains ("Task status poll of t1 failed: " + juce::String (problem))) << log.lines.joinIntoString ("\n");
        EXPECT_LT (seconds, 30.0);
        EXPECT_TRUE (rig.appState.isGenerating()) << "the link, not a refused poll, ends the generation";

        // Ends the generation and waits for the last poll, so that no request is under way when
        // the server and the ticker are destroyed.
        rig.workflow.cancelRequested();
        ASSERT_TRUE (runUntil ([&] { return ! rig.workflow.isTaskPollInFlight(); }));
    }
}

TEST_F (TaskPollTest, PollsGoOutAtMostEvery750MsAndStopWhenTheGenerationEnds)
{
    testsupport::FakeJsonRpcServer rpc;
    rpc.setReply (200, R"({"jsonrpc": "2.0", "id": 1, "result": {"found": true, "status": "running"}})");
    rig.workflow.setTaskPollEndpoint (rpc.getEndpoint());
    startPolledGeneration();

    Ticker ticker (rig.workflow);
    const auto started = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE (runUntil ([&] { return rpc.getRequestCount() >= 3; }));
    // Three requests have two gaps between them: 2 * 750 = 1500 ms, less 50 ms of tolerance for
    // the timer.
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - started, 2.0 * GenerationWorkflow::taskPollIntervalMs - 50.0);

    rig.workflow.cancelRequested();
    // A poll already started may still reach the server after the cancel, so the count is taken
    // only when none is in flight.
    ASSERT_TRUE (runUntil ([&] { return ! rig.workflow.isTaskPollInFlight(); }));
    const int afterCancel = rpc.getRequestCount();
    ASSERT_TRUE (ticker.tickedFor (2 * GenerationWorkflow::taskPollIntervalMs));
    EXPECT_FALSE (rig.workflow.isTaskPollInFlight());
    EXPECT_EQ (rpc.getRequestCount(), afterCancel);
}
