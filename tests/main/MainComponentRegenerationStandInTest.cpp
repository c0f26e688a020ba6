/*
 * Runs section regeneration, its revert, highlighted repairs and critique storage through the
 * whole window against a live backend process. A test generates a song if it needs one, starts the
 * action, then pumps messages until status text, labels and app state show the outcome. Bar ranges
 * change form on the way: payloads and labels count from one with the last bar included, pending
 * regenerations count from zero with the end excluded. A subclass makes the backend refuse two
 * calls, and the last test works without any backend.
 */
#include "main/MainComponent.h"
#include "main/MainComponentTestSupport.h"

#include "engine/AudioEngine.h"
#include "project/AgentChatRecords.h"
#include "support/FakeOscPeer.h"
#include "support/HarmobackProcess.h"
#include "support/PostedMessages.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "ui/arrangement/ArrangementTrackMenu.h"
#include "ui/arrangement/ArrangementView.h"
#include "ui/prompt/ChatCards.h"
#include "ui/prompt/ChatMessageCard.h"

#include <gtest/gtest.h>

using testsupport::runUntil;

namespace
{
/** The whole window against the real stand-in backend, with a generated song to work on. */
class RegenerationStandInTest : public ::testing::Test
{
protected:
    // The hooks are extra command line flags for the backend. The lambda adds the common flag
    // inside the initialiser because the process object needs the full list when it is
    // constructed. The port it also takes must be initialised by then, so replyPort has to stay
    // declared before backend.
    explicit RegenerationStandInTest (juce::StringArray hooks = {})
        : backend (replyPort, [&]
                   {
                       hooks.add ("--no-fluidsynth");
                       return hooks;
                   }())
    {
    }

    void SetUp() override
    {
        // The backend starts before the window is built, since the window's configuration needs
        // its OSC port.
        ASSERT_TRUE (backend.start()) << backend.getLog();
        engine.prepareToPlay (512, 44100.0);
        window = std::make_unique<MainComponent> (
            appState, engine, testsupport::standInBackend (temp.getFolder(), backend.getOscPort(), replyPort));
        output.createDirectory();
        window->getGeneration().getWorkflow().setOutputFolder (output);
        window->getGeneration().getWorkflow().setTaskPollEndpoint (backend.getEndpoint());
        window->setRepairRpcEndpoint (backend.getEndpoint());
        ASSERT_TRUE (runUntil ([&] { return window->isBackendConnected(); })) << backend.getLog();
    }

    void TearDown() override
    {
        // The window is destroyed before the remaining messages run, while the engine and app
        // state they might touch still exist.
        window.reset();
        testsupport::handlePostedMessages();
    }

    void generateSong()
    {
        window->getPromptPanel()->generateFromPrompt ("lofi 85 BPM chill");
        ASSERT_TRUE (runUntil ([&] { return window->getGeneration().getSummaryDialog() != nullptr; }, 60000)) << backend.getLog();
        // Lets work that is still queued run before a test reads the song's paths.
        ASSERT_TRUE (testsupport::handlePostedMessages());
    }

    bool waitForResult()
    {
        // Two conditions, because the generating flag is also false before a regeneration has
        // started; the repaired label shows that a result arrived.
        return runUntil ([&] { return ! appState.isGenerating() && arrangement().repairedLabel().isNotEmpty(); }, 60000);
    }

    UI::ArrangementView& arrangement() const { return *window->getWorkspace()->getArrangementView(); }

    PromptPanel::ChatMessageCard* cardTitled (const juce::String& header) const
    {
        auto* panel = window->getPromptPanel();

        // Searches from the newest card back, so the latest of several equal headers wins. The
        // decrement sits in the condition: with two cards the loop visits 1, then 0.
        for (int i = panel->getChatCards().size(); --i >= 0;)
            if (panel->getChatCards().get (i)->getHeaderText() == header)
                return panel->getChatCards().get (i);

        return nullptr;
    }

    juce::String storedFeedback() const
    {
        // Read from the backend's home folder, so it shows what the backend stored and not what
        // the window sent. A missing file reads as an empty string and fails the contains checks.
        return backend.getHome().getChildFile (".orvane/standin_feedback.jsonl").loadFileAsString();
    }

    testsupport::TempFolder temp;
    juce::File output { temp.getChildFile ("output") };
    const int replyPort = testsupport::heldUdpPort();
    testsupport::HarmobackProcess backend;
    AppState appState { temp.getChildFile ("settings.xml") };
    hxv::AudioEngine engine;
    // Declared last, so it is destroyed before the engine, state and backend it was built with.
    std::unique_ptr<MainComponent> window;
};

class RefusingStandInTest : public RegenerationStandInTest
{
protected:
    // The flag is given once per method: one refusal hits storing a critique, the other planning a
    // repair.
    RefusingStandInTest()
        : RegenerationStandInTest ({ "--refuse-rpc", "rsi/record_feedback", "--refuse-rpc", "rsi/repair_highlighted" })
    {
    }
};
} // namespace

TEST_F (RegenerationStandInTest, RegeneratedTrackCanBeRevertedToThePreviousFiles)
{
    generateSong();
    const auto firstMidi = appState.getMidiPath();
    const auto firstAudio = appState.getAudioPath();
    ASSERT_TRUE (juce::File (firstMidi).existsAsFile());

    // The track menu's "Regenerate Track" over bars 5-8 names one lane.
    const int bass = arrangement().getTrackNames().indexOf ("Bass");
    ASSERT_GE (bass, 0) << arrangement().getTrackNames().joinIntoString (", ");
    // Zero-based with an exclusive end: 4 and 8 select bars 5 to 8, as the status text below
    // spells out.
    arrangement().setLoopRegion (4, 8, false);
    arrangement().performTrackMenuItem (UI::ArrangementTrackMenu::regenerateTrackItem, bass, 0.0);

    // No messages are pumped between the menu action and these checks, so status, label, flag and
    // snapshot must all be set before the action returns.
    EXPECT_EQ (window->getStatusText(), "Regenerating section (bars 5-8) [Bass]...");
    EXPECT_EQ (arrangement().regeneratingLabel(), "REGENERATING BARS 5-8 [Bass]...");
    EXPECT_TRUE (appState.isGenerating());
    // The snapshot has to exist before the result arrives, because the result replaces the paths
    // it keeps.
    ASSERT_TRUE (window->getRegenerationUndo().valid);
    ASSERT_TRUE (waitForResult()) << backend.getLog();

    EXPECT_TRUE (arrangement().repairedLabel().startsWith ("REPAIRED BARS 5-8 [Bass]")) << arrangement().repairedLabel();
    EXPECT_NE (appState.getMidiPath(), firstMidi);
    EXPECT_TRUE (window->getStatusText().startsWith ("Regenerated section loaded: ")) << window->getStatusText();

    // The regenerated song's verifier audit may follow on a card of its own.
    ASSERT_TRUE (runUntil ([&] { return cardTitled ("Regeneration Complete") != nullptr; }));
    auto* revert = cardTitled ("Regeneration Complete")->getRevertButton();
    ASSERT_NE (revert, nullptr);
    testsupport::writeSnapshot (*window, "main_component_regenerated_bass");

    const int changesBefore = window->getContentChangeCounter();
    ASSERT_TRUE (testsupport::UserInput::clickWhenShown (*revert));
    ASSERT_TRUE (runUntil ([&] { return window->getStatusText() == "Reverted regeneration - restored previous MIDI & Master WAV"; },
                           20000))
        << window->getStatusText();

    EXPECT_EQ (appState.getMidiPath(), firstMidi);
    EXPECT_EQ (appState.getAudioPath(), firstAudio);
    EXPECT_EQ (window->getGeneration().getSongFacts().midiPath, firstMidi);
    EXPECT_EQ (window->getContentChangeCounter(), changesBefore + 1);
    EXPECT_EQ (window->getTransportBar()->getStatusColour(), juce::Colour (0xff4caf50));
    EXPECT_EQ (arrangement().repairedLabel(), "");
    EXPECT_TRUE (engine.getPlayback().isAudioFileLoaded());
    EXPECT_FALSE (window->getRegenerationUndo().valid);
    EXPECT_TRUE (appState.getProjectState().getUndoManager().getUndoDescriptions().isEmpty())
        << appState.getProjectState().getUndoManager().getUndoDescriptions().joinIntoString (" / ");

    // The thread keeps the card as reverted, so that it comes back so.
    const auto thread = window->getPromptPanel()->getActiveThreadId();
    Project::AgentChatMessage stored;

    // There is no break, so the last matching message is the one checked.
    for (const auto& m : appState.getProjectState().getAgentChat().getAgentMessages (thread))
        if (m.title == "Regeneration Complete")
            stored = m;

    EXPECT_TRUE (stored.regenerationRevert.present);
    EXPECT_TRUE (stored.regenerationRevert.reverted);

    // The snapshot is used once.
    window->setStatusText ("after");
    window->revertLastRegeneration();
    EXPECT_EQ (window->getStatusText(), "after");
}

TEST_F (RegenerationStandInTest, RevertWhoseFilesAreGoneChangesNothing)
{
    generateSong();
    window->startRegeneration (0, 4, {}, {}, {});
    ASSERT_TRUE (waitForResult()) << backend.getLog();

    // A copy, because the revert below invalidates the window's own snapshot and the paths are
    // needed to delete the files.
    const auto snapshot = window->getRegenerationUndo();
    ASSERT_TRUE (snapshot.valid);
    ASSERT_TRUE (juce::File (snapshot.midiPath).deleteFile() && juce::File (snapshot.audioPath).deleteFile());
    const auto currentMidi = appState.getMidiPath();

    window->revertLastRegeneration();
    EXPECT_EQ (window->getStatusText(), "Cannot revert regeneration - previous MIDI/WAV files no longer exist");
    EXPECT_EQ (appState.getMidiPath(), currentMidi);
    // A failed revert uses up the snapshot too, so it cannot be tried again later.
    EXPECT_FALSE (window->getRegenerationUndo().valid);
}

TEST_F (RegenerationStandInTest, HighlightedRepairRegeneratesWhatTheBackendPlanned)
{
    generateSong();

    struct Case
    {
        const char* name;
        std::vector<std::pair<int, int>> ranges;
        juce::StringArray tracks;
        const char* startText;
        // The zero-based span that is regenerated, end excluded. Ranges 3-4 and 9-12 become 2 to
        // 12: the lowest start minus one and the highest end. The bars between them, 5 to 8, are
        // regenerated as well.
        int lo, hi;
        const char* storedRanges;
    };
    const Case cases[] = {
        { "two ranges", { { 3, 4 }, { 9, 12 } }, {}, "Regenerating selected range (bars 3-12) [All Tracks] with your critique...",
          2, 12, "[[3, 4], [9, 12]]" },
        { "one range of the bass", { { 5, 8 } }, { "Bass" },
          "Regenerating selected range (bars 5-8) [Bass] with your critique...", 4, 8, "[[5, 8]]" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ProducerFeedbackPayload payload;
        payload.opinionMarkdown = "more swing";
        payload.highlightedBarRanges = c.ranges;
        payload.highlightedTracks = c.tracks;

        window->runTargetedSectionRepair (payload);
        // The start text is built from the payload at once, before the backend's plan has come
        // back.
        EXPECT_EQ (window->getStatusText(), c.startText);
        EXPECT_EQ (window->getTransportBar()->getStatusColour(), juce::Colour (0xff007acc));

        // The plan comes back and the planned bars regenerate, with the critique.
        ASSERT_TRUE (runUntil ([&] { return appState.isGenerating(); })) << window->getStatusText();
        auto& regeneration = window->getGeneration().getWorkflow().getRegeneration();
        EXPECT_EQ (regeneration.pendingStartBar, c.lo);
        EXPECT_EQ (regeneration.pendingEndBar, c.hi);
        EXPECT_EQ (regeneration.pendingTracks, c.tracks);
        EXPECT_TRUE (regeneration.isRepair);
        // The backend keeps the ranges as the user marked them, even though they are regenerated
        // as one span.
        EXPECT_TRUE (storedFeedback().contains (juce::String ("\"ranges\": ") + c.storedRanges)) << storedFeedback();

        ASSERT_TRUE (waitForResult()) << backend.getLog();
        // Adding one to the start turns the span back into the label's form: 2 and 12 read as bars
        // 3-12.
        EXPECT_TRUE (arrangement().repairedLabel().startsWith ("REPAIRED BARS " + juce::String (c.lo + 1) + "-"
                                                               + juce::String (c.hi)))
            << arrangement().repairedLabel();
    }
}

TEST_F (RegenerationStandInTest, CritiqueIsStoredWithTheSignalItLacked)
{
    ProducerFeedbackPayload payload;
    // The payload carries neither a signal type nor a usable label, yet the stored line must name
    // a type, here "undone".
    payload.signalType = {};
    payload.binaryLabel = -1;
    payload.opinionMarkdown = "the drop is flat";
    payload.highlightedSections = { "Drop", "Outro" };

    window->recordManualEditFeedback (payload);
    ASSERT_TRUE (runUntil ([&] { return window->getStatusText() == "Saved critique for Drop, Outro"; }))
        << window->getStatusText();
    EXPECT_EQ (window->getTransportBar()->getStatusColour(), juce::Colour (0xff4caf50));
    EXPECT_EQ (window->getPromptPanel()->getStatusDetail(), "Saved critique for Drop, Outro");
    EXPECT_TRUE (storedFeedback().contains ("\"signal_type\": \"undone\"")) << storedFeedback();
}

TEST_F (RefusingStandInTest, RefusedRepliesAreFailuresEvenWithoutAReason)
{
    // The critique was not stored, though the reply names no reason.
    window->recordManualEditFeedback (ProducerFeedbackPayload());
    ASSERT_TRUE (runUntil ([&] { return window->getStatusText().startsWith ("Critique save failed: "); }))
        << window->getStatusText();
    EXPECT_EQ (window->getStatusText(), "Critique save failed: Backend unavailable for critique persistence");
    EXPECT_EQ (window->getTransportBar()->getStatusColour(), juce::Colour (0xfff44336));

    // A refused plan still regenerates the bars the user marked.
    ProducerFeedbackPayload payload;
    payload.highlightedBarRanges = { { 2, 3 } };
    window->runTargetedSectionRepair (payload);
    // The refusal is not the end: the marked range itself is used, and 2-3 becomes 1 to 3. The
    // test does not wait for the result, so TearDown may close the window while the regeneration
    // is running.
    ASSERT_TRUE (runUntil ([&] { return appState.isGenerating(); })) << window->getStatusText();
    EXPECT_EQ (window->getGeneration().getWorkflow().getRegeneration().pendingStartBar, 1);
    EXPECT_EQ (window->getGeneration().getWorkflow().getRegeneration().pendingEndBar, 3);
}

TEST (RegenerationRepairOffline, UnreachableRepairSaysItFailed)
{
    testsupport::TempFolder temp;
    AppState appState (temp.getChildFile ("settings.xml"));
    hxv::AudioEngine engine;
    MainComponent window (appState, engine, testsupport::offlineBackend (temp.getFolder()));
    // The port is a free one, so the request should find no listener and the failure path runs.
    window.setRepairRpcEndpoint ("http://127.0.0.1:" + juce::String (testsupport::freeTcpPort()));

    ProducerFeedbackPayload payload;
    payload.highlightedTracks = { "Keys" };
    window.runTargetedSectionRepair (payload);

    // No range given: the song's length in the arrangement, at least four bars.
    EXPECT_EQ (window.getStatusText(), "Regenerating selected range (bars 1-8) [Keys] with your critique...");
    EXPECT_EQ (window.getWorkspace()->getArrangementView()->regeneratingLabel(), "REGENERATING BARS 1-8 [Keys]...");

    ASSERT_TRUE (runUntil ([&] { return window.getStatusText().startsWith ("Highlighted repair failed: "); }))
        << window.getStatusText();
    EXPECT_EQ (window.getTransportBar()->getStatusColour(), juce::Colour (0xfff44336));
    // The failure has to take back what the start showed: the label is cleared and the state is
    // not left generating. Unlike a refused plan, an unreachable backend starts no regeneration.
    EXPECT_EQ (window.getWorkspace()->getArrangementView()->regeneratingLabel(), "");
    EXPECT_FALSE (appState.isGenerating());
    auto* panel = window.getPromptPanel();
    // Fatal on purpose, since getLast on an empty list gives a null pointer that the next line
    // would dereference.
    ASSERT_GT (panel->getChatCards().size(), 0);
    EXPECT_EQ (panel->getChatCards().getLast()->getHeaderText(), "Repair Unavailable");
}
