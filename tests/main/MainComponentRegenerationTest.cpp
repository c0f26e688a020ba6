/*
 * Drives a whole MainComponent against a fake OSC peer and follows a section regeneration both
 * ways: a button press or a startRegeneration call becomes a "/regenerate" message holding JSON,
 * and the peer's answers come back as labels, status text and chat cards. The fixture connects the
 * window before a test body runs and destroys it before the objects it was given. Sending and
 * answering take time, so the tests wait with runUntil for what the peer has counted or the window
 * shows before they read it. The verifier's repair takes another route, "/agent/chat", and the
 * last test makes such calls with no backend connected.
 */
#include "main/MainComponent.h"
#include "main/MainComponentTestSupport.h"

#include "engine/AudioEngine.h"
#include "support/FakeOscPeer.h"
#include "support/PostedMessages.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "ui/arrangement/ArrangementView.h"
#include "ui/prompt/ChatCards.h"
#include "ui/prompt/ChatMessageCard.h"

#include <gtest/gtest.h>

using testsupport::runUntil;

namespace
{
/** The whole window against a peer that records what it is sent and answers as the test says. */
class MainComponentRegenerationTest : public ::testing::Test
{
protected:
    // The engine is prepared before the window is given it, and the window must exist before its
    // workflow can be told the output folder. The wait comes last, so a test starts connected; if
    // it fails, GoogleTest skips the test body but still runs TearDown.
    void SetUp() override
    {
        engine.prepareToPlay (512, 44100.0);
        window = std::make_unique<MainComponent> (appState, engine,
                                                  testsupport::standInBackend (temp.getFolder(), peer.getPort(), replyPort));
        output.createDirectory();
        window->getGeneration().getWorkflow().setOutputFolder (output);
        ASSERT_TRUE (runUntil ([&] { return window->isBackendConnected(); }));
    }

    // The window goes first, while the peer, the engine and the application state it was given
    // still exist as members. Messages that were posted but have not run yet are then handled
    // here, so they are not left for a later test.
    void TearDown() override
    {
        window.reset();
        testsupport::handlePostedMessages();
    }

    /** The payload of the n-th "/regenerate" the peer received, parsed. */
    juce::var regenerateRequest (int n = 0) const
    {
        int seen = 0;

        // The count goes up only on a matching address, because && skips seen++ for other
        // messages. With n = 1 the first match compares 0 with 1 and raises the count, and the
        // second compares 1 with 1 and is returned. With fewer matches the result is a void var,
        // whose properties read as empty text or 0.
        for (const auto& message : peer.getReceived())
            if (message.getAddressPattern().toString() == "/regenerate" && seen++ == n)
                return juce::JSON::parse (message[0].getString());

        return {};
    }

    UI::ArrangementView& arrangement() const { return *window->getWorkspace()->getArrangementView(); }

    /** The arrangement's Regenerate over a selected bar range. */
    void pressRegenerate (int startBar, int endBar)
    {
        // Bars count from 0 here and the end bar is not part of the range. A failed click leaves
        // just this helper, so the calling test still goes on to its own checks.
        arrangement().setLoopRegion (startBar, endBar, false);
        ASSERT_TRUE (testsupport::UserInput::clickWhenShown (arrangement().getRegenerateButton()));
    }

    // Members are built in this order: output and the settings file lie inside temp, and the peer
    // is built with replyPort, so those two come before their users. The window is a pointer
    // because it is made in SetUp, after the engine is prepared.
    testsupport::TempFolder temp;
    juce::File output { temp.getChildFile ("output") };
    const int replyPort = testsupport::heldUdpPort();
    testsupport::FakeOscPeer peer { replyPort };
    AppState appState { temp.getChildFile ("settings.xml") };
    hxv::AudioEngine engine;
    std::unique_ptr<MainComponent> window;
};
} // namespace

TEST_F (MainComponentRegenerationTest, RegenerateSendsTheBarRangeAndShowsWhatRuns)
{
    // Set before the press, since the request takes the tempo from the application state: 96 has
    // to come back as the bpm option.
    appState.setBpm (96);
    pressRegenerate (4, 8);

    ASSERT_TRUE (runUntil ([&] { return peer.countOf ("/regenerate") == 1; }));
    const auto request = regenerateRequest();
    EXPECT_EQ (request["request_id"].toString().length(), 32);
    EXPECT_EQ ((int) request["start_bar"], 4);
    EXPECT_EQ ((int) request["end_bar"], 8);
    EXPECT_TRUE (request["tracks"].isArray());
    // An empty list means that no track was singled out, which the status below words as All
    // Tracks.
    EXPECT_EQ (request["tracks"].size(), 0);
    EXPECT_EQ (request["seed_strategy"].toString(), "new");

    const auto options = request["options"];
    EXPECT_EQ ((int) options["bpm"], 96);
    EXPECT_EQ (options["genre"].toString(), "auto");
    EXPECT_EQ (options["output_dir"].toString(), output.getFullPathName());
    EXPECT_TRUE ((bool) options["render_audio"]);

    for (const auto* key : { "key", "mode" })
        EXPECT_TRUE (options.hasProperty (key)) << key;

    // The first bar is shown as 4 + 1 = 5, while the end 8, which is not included, is shown as it
    // stands: bars 5-8.
    const juce::String status ("Regenerating section (bars 5-8) [All Tracks]...");
    EXPECT_EQ (window->getStatusText(), status);
    EXPECT_EQ (arrangement().regeneratingLabel(), "REGENERATING BARS 5-8...");
    EXPECT_TRUE (appState.isGenerating());
    EXPECT_EQ (window->getGeneration().getWorkflow().getGenerationState(), GenerationState::requested);
    EXPECT_EQ (window->getGeneration().getWorkflow().getPendingRequestId(), request["request_id"].toString());

    // While it runs, another press is ignored.
    pressRegenerate (0, 4);

    // Cancelled, its overlay goes with it; the cancel reaches the backend after whatever the press sent.
    window->getGeneration().getWorkflow().cancelRequested();
    // These two are read without a wait: the cancel clears the local state during the call and
    // does not depend on an answer from the backend.
    EXPECT_FALSE (appState.isGenerating());
    EXPECT_EQ (arrangement().regeneratingLabel(), "");
    ASSERT_TRUE (runUntil ([&] { return peer.countOf ("/cancel") >= 1; })) << "the cancel reached the backend";
    // Counted only once the cancel has arrived. Right after the press the count could be 1 merely
    // because a second message was still on its way.
    EXPECT_EQ (peer.countOf ("/regenerate"), 1) << "the press while it ran sent nothing";
}

TEST_F (MainComponentRegenerationTest, RangesCritiquesAndOverridesReachTheRequest)
{
    // One call of startRegeneration with the range and status it must lead to. The cases share a
    // window and run in order, since the last one relies on the overrides armed by the one before
    // it.
    struct Case
    {
        const char* name;
        int start, end;
        juce::StringArray tracks, sections;
        juce::String critique;
        bool armOverrides;
        int expectedStart, expectedEnd;
        const char* status;
    };
    // In the first case the start -3 is raised to 0 and the end 0 to 1, so one bar remains and the
    // status reads bars 1-1. In the second the section's name replaces the word section in the
    // status, and the critique's line break has to become a space.
    const Case cases[] = {
        { "range below zero", -3, 0, {}, {}, {}, false, 0, 1, "Regenerating section (bars 1-1) [All Tracks]..." },
        { "critique of a section", 0, 4, { "Bass" }, { "Chorus" }, "line1\nline2", true, 0, 4,
          "Regenerating Chorus (bars 1-4) [Bass]..." },
        { "overrides go once", 8, 12, { "Bass", "Drums" }, {}, {}, false, 8, 12,
          "Regenerating section (bars 9-12) [Bass, Drums]..." },
    };

    window->getPromptPanel()->getComposerEditor().setText ("warm lofi");
    int sent = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // The workflow holds the overrides until a regeneration takes them, so they are armed
        // before the call.
        if (c.armOverrides)
            window->getGeneration().getWorkflow().setNextRegenerateOverrides (juce::JSON::parse (R"({"temperature": 0.3})"));

        window->startRegeneration (c.start, c.end, c.tracks, c.critique, c.sections);
        // The peer keeps the requests of earlier cases, so the wait is for one more than were
        // sent. The old value of sent is then the index of the new request: in the second case it
        // waits for 2 and reads number 1.
        ASSERT_TRUE (runUntil ([&] { return peer.countOf ("/regenerate") == sent + 1; }));
        const auto request = regenerateRequest (sent++);

        EXPECT_EQ ((int) request["start_bar"], c.expectedStart);
        EXPECT_EQ ((int) request["end_bar"], c.expectedEnd);
        EXPECT_EQ (request["tracks"].size(), c.tracks.size());
        EXPECT_EQ (window->getStatusText(), c.status);
        // The third case arms nothing, so a temperature found there would be left over from the
        // second.
        EXPECT_EQ (request["options"].hasProperty ("temperature"), c.armOverrides);

        if (c.critique.isNotEmpty())
        {
            EXPECT_TRUE (request["prompt"].toString().contains (" | Critique repair: line1 line2"))
                << request["prompt"].toString();
            EXPECT_EQ (request["options"]["critique_markdown"].toString(), "line1 line2");
        }
        else
        {
            EXPECT_EQ (request["prompt"].toString(), "warm lofi");
        }

        // A cancel on its way keeps the link up; the next request goes out while it waits.
        window->getGeneration().getWorkflow().cancelRequested();
        ASSERT_EQ (window->getOscBridge()->getConnectionState(), OSCBridge::Cancelling);
        ASSERT_TRUE (window->isBackendConnected());
    }

    EXPECT_TRUE (window->getGeneration().getWorkflow().getNextRegenerateOverrides().isVoid());
}

TEST_F (MainComponentRegenerationTest, ResultNamesTheRepairedBarsTracksAndNotes)
{
    struct Case
    {
        int changed;
        const char* label;
        const char* message;
    };
    const Case cases[] = {
        { 12, "REPAIRED BARS 5-8 [Bass, Keys]: 12 notes updated",
          "Regenerated bars 5-8 [Bass, Keys] (12 notes updated) cleanly!" },
        { 1, "REPAIRED BARS 5-8 [Bass, Keys]: 1 note updated", "Regenerated bars 5-8 [Bass, Keys] (1 note updated) cleanly!" },
    };

    int changed = 0;
    // The peer plays the backend, answering "/regenerate" and nothing else. It holds changed by
    // reference, so the loop sets the number before it starts a regeneration.
    peer.onMessage = [&] (const juce::OSCMessage& message)
    {
        if (message.getAddressPattern().toString() != "/regenerate")
            return;

        const auto id = juce::JSON::parse (message[0].getString())["request_id"].toString();
        peer.send ("/status", R"({"status": "regeneration_started", "request_id": ")" + id + R"(", "task_id": "t1"})");
        peer.send ("/regenerate_complete", R"({"request_id": ")" + id + R"(", "success": true, "changed_note_count": )"
                                               + juce::String (changed) + "}");
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.changed);
        changed = c.changed;
        // Cards pile up over the cases, so the new one is noticed by the list growing past this
        // size and is then read from the end of the list.
        const int cardsBefore = window->getPromptPanel()->getChatCards().size();
        // A result whose song lands starts the history over; this one brings no file, so the test
        // does, or the next regeneration would first ask about the steps it left.
        appState.getProjectState().getUndoHistory().startOver();
        window->startRegeneration (4, 8, { "Bass", "Keys" }, {}, {});

        ASSERT_TRUE (runUntil ([&] { return ! appState.isGenerating(); }));
        // A cleared generating state does not by itself show that the card has been added, and the
        // checks below read the last card.
        ASSERT_TRUE (runUntil ([&] { return window->getPromptPanel()->getChatCards().size() > cardsBefore; }));

        EXPECT_EQ (arrangement().repairedLabel(), c.label);
        EXPECT_EQ (arrangement().regeneratingLabel(), "");

        auto* card = window->getPromptPanel()->getChatCards().get (window->getPromptPanel()->getChatCards().size() - 1);
        EXPECT_EQ (card->getHeaderText(), "Regeneration Complete");
        EXPECT_EQ (card->getBodyText(), c.message);
        // nothing existed before these regenerations, so there is nothing to go back to
        EXPECT_EQ (card->getRevertButton(), nullptr);
    }

    // Taken after the loop, so the picture shows the last case, the one with a single note.
    testsupport::writeSnapshot (*window, "main_component_regeneration_repaired_bars");
}

TEST_F (MainComponentRegenerationTest, VerifierRepairGoesOutAsARefineTurn)
{
    struct Case
    {
        const char* name;
        juce::String report;
        juce::String expectedGenre;
    };
    // The request's genre comes from the report's genre_id. Text that cannot be parsed still sends
    // a turn, with the genre auto.
    const Case cases[] = {
        { "report of the verifier",
          R"({"schema_version": "orvane_diag_v1", "genre_id": "trap", "hard_gate_passed": false,
              "faults": [{"gate_id": "drums_present", "message": "No drums", "bar_indices": [1, 2]}]})",
          "trap" },
        { "unreadable text gives the default report", "not json", "auto" },
    };

    int sent = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        window->dispatchVerifierRepair (c.report);
        // Both texts are read before any waiting, so they are what the call itself has set.
        EXPECT_EQ (window->getStatusText(), "Dispatching 1-click verifier repair...");
        EXPECT_EQ (window->getPromptPanel()->getStatusDetail(), "Sending surgical repair turn...");
        ASSERT_TRUE (runUntil ([&] { return peer.countOf ("/agent/chat") == sent + 1; }));
        ++sent;

        const auto chat = juce::JSON::parse (peer.lastTextOf ("/agent/chat"));
        EXPECT_EQ (chat["mode"].toString(), "refine");
        EXPECT_EQ (chat["genre"].toString(), c.expectedGenre);
        EXPECT_EQ (chat["request_id"].toString().length(), 32);
        EXPECT_TRUE (chat["message"].toString().isNotEmpty());
    }
}

TEST (MainComponentRegenerationOffline, NothingIsSentOrRecordedWithoutTheBackend)
{
    // The fixture is not used, as its SetUp insists on a connection. The locals are destroyed in
    // reverse order, so the window goes before the engine and state it was given.
    testsupport::TempFolder temp;
    AppState appState (temp.getChildFile ("settings.xml"));
    hxv::AudioEngine engine;
    MainComponent window (appState, engine, testsupport::offlineBackend (temp.getFolder()));

    window.startRegeneration (4, 8, {}, {}, {});
    EXPECT_EQ (window.getStatusText(), "Regenerate (waiting for server connection...)");
    EXPECT_FALSE (appState.isGenerating());
    EXPECT_EQ (window.getGeneration().getWorkflow().getGenerationState(), GenerationState::none);
    EXPECT_EQ (window.getWorkspace()->getArrangementView()->regeneratingLabel(), "");

    // A revert without a snapshot does nothing.
    window.revertLastRegeneration();
    // This is still the text startRegeneration left, which shows that the revert reported nothing.
    EXPECT_EQ (window.getStatusText(), "Regenerate (waiting for server connection...)");

    window.dispatchVerifierRepair ("{}");
    EXPECT_EQ (window.getStatusText(), "Repair prompt prepared (connect backend to dispatch)");
    EXPECT_EQ (window.getPromptPanel()->getStatusDetail(), "Connect backend to run surgical repair");
}
