#include "agent/AgentActionBatch.h"
#include "main/StandInWindow.h"
#include "main/stems/StemsArea.h"
#include "project/Identifiers.h"
#include "project/Track.h"
#include "support/DisplayInput.h"
#include "support/PostedMessages.h"
#include "support/UserInput.h"
#include "ui/prompt/ChatCards.h"
#include "ui/prompt/ChatMessageCard.h"
#include "ui/workspace/NeuralStemDialog.h"

#include <gtest/gtest.h>

using testsupport::runUntil;
using testsupport::UserInput;
using Card = PromptPanel::ChatMessageCard;

namespace
{
/** The whole window against the stand-in's agent planner, driven with the mouse and keys. */
class AgentTurnStandInOnItsOwnDisplay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The file goes before the rig starts, so nothing an earlier run left in it can reach this
        // window.
        juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".orvane/agent_threads.json").deleteFile();
        ASSERT_TRUE (rig.start()) << rig.backend.getLog();
        window->setSize (1100, 700);
        UserInput::showOnDesktop (*window);
        ASSERT_TRUE (runUntil ([&] { return window->isBackendConnected(); })) << rig.backend.getLog();

        // The starting tempo is set both in the project tree and through the timeline, because the
        // tests read it back from more than one place. The nullptr arguments keep these edits out
        // of the undo history, and clearing the history last drops anything else recorded, so a
        // test begins with no step to undo.
        auto& project = rig.appState.getProjectState();
        project.getTree().getOrCreateChildWithName (Project::IDs::GENERATION, nullptr).setProperty (Project::IDs::bpm, 90, nullptr);
        window->getSongTimeline().applyTempo (90, false);
        Project::Track (drums()).setName ("Drums", nullptr);
        project.getUndoManager().clearUndoHistory();

        // Auto, chosen in the panel's approval box.
        panel().getAgencyModeBox().setSelectedId (3, juce::sendNotificationSync);
        ASSERT_EQ (panel().getAgencyMode(), 3);
    }

    void TearDown() override
    {
        // Messages still queued are handled while the window they may refer to exists. The second
        // pass handles whatever destroying the window posted, before the rig itself goes.
        testsupport::handlePostedMessages();
        window.reset();
        testsupport::handlePostedMessages();
    }

    PromptPanel& panel() const { return *window->getPromptPanel(); }
    // Finds the track by position, as the second child of the mixer node. A ValueTree is a handle
    // to shared data, so a fresh call sees the current state.
    juce::ValueTree drums() { return rig.appState.getProjectState().getMixerNode().getChild (1); }
    bool drumsMuted() { return Project::Track (drums()).isMuted(); }
    int projectBpm()
    {
        // Rounded so that the tests can compare whole numbers with EXPECT_EQ.
        return juce::roundToInt (rig.appState.getProjectState().getGeneration().getBpm (0.0));
    }
    Card* lastCard() const { return panel().getChatCards().size() > 0 ? panel().getChatCards().getLast() : nullptr; }

    /** Types the message into the composer and sends it with Return, as a user does (on a display of
        its own, where no window of a test beside it can take the keyboard focus). */
    Card* sendTyped (const juce::String& text)
    {
        auto& composer = panel().getComposerEditor();
        if (! UserInput::clickToFocus (composer))
            return nullptr;
        UserInput::type (composer, text);

        // Text that differs from what was typed stops here, so a lost key cannot send some other
        // message to the planner.
        if (panel().getComposerText() != text)
            return nullptr;

        // Counted before Return, since a turn adds two cards: the user's message, then the reply.
        // With 4 cards before, the wait ends at 6 and the last one is the reply. A null result
        // means that focus, typing or sending failed.
        const int before = panel().getChatCards().size();
        UserInput::press (composer, juce::KeyPress (juce::KeyPress::returnKey));
        return runUntil ([&] { return panel().getChatCards().size() >= before + 2; }) ? lastCard() : nullptr;
    }

    // A null card counts as unfinished, so a poll goes on waiting instead of reading through it.
    static bool finished (Card* card) { return card != nullptr && ! card->isStreamingTurn(); }

    testsupport::StandInWindow rig;
    // A reference to the rig's own pointer, so resetting it in TearDown destroys the rig's window.
    // It has to be declared after rig, which it binds to.
    std::unique_ptr<MainComponent>& window = rig.window;
};
} // namespace

TEST_F (AgentTurnStandInOnItsOwnDisplay, ATypedAutoTurnChangesTempoAndMuteAsOneStepAndItsUndoRestoresBoth)
{
    auto* card = sendTyped ("set tempo to 96 bpm and mute drums");
    ASSERT_NE (card, nullptr) << rig.backend.getLog();
    // The pointer turns null if the panel deletes the card during the wait, so the poll never
    // touches a dead component.
    juce::Component::SafePointer<Card> safeCard (card);
    ASSERT_TRUE (runUntil ([&] { return safeCard != nullptr && finished (safeCard); }, 20000)) << rig.backend.getLog();

    EXPECT_TRUE (card->getBodyText().endsWith ("\n[Auto-applied 2 DAW actions - Undo available]")) << card->getBodyText();
    EXPECT_TRUE (card->getHeaderText().endsWith (" [Auto]")) << card->getHeaderText();
    EXPECT_EQ (projectBpm(), 96);
    EXPECT_EQ (rig.appState.getBpm(), 96);
    EXPECT_TRUE (drumsMuted());
    auto& undo = rig.appState.getProjectState().getUndoManager();
    EXPECT_EQ (undo.getUndoDescription(), agentAutoDawActionsUndoName);
    EXPECT_EQ (window->getStatusText(), "Applied 2 DAW actions (Ctrl+Z to undo)");
    testsupport::writeSnapshot (*window, "agent_turn_auto_applied_1100x700");

    auto* undoAuto = card->getActionButtons()[0];
    ASSERT_EQ (undoAuto->getButtonText(), "Undo Auto");
    UserInput::click (*undoAuto);
    // Only the mute is waited for. The tempo is then checked at once, which holds only if the same
    // undo step restored both.
    ASSERT_TRUE (runUntil ([&] { return ! drumsMuted(); }));
    EXPECT_EQ (projectBpm(), 90) << "one step held both changes";
    EXPECT_EQ (rig.appState.getBpm(), 90);
    EXPECT_EQ (juce::roundToInt (rig.engine.getTransport().getBpm()), 90);
    EXPECT_NE (undo.getUndoDescription(), agentAutoDawActionsUndoName);
    EXPECT_EQ (window->getStatusText(), "Undid last Orvane Agent action");

    // A second press finds no agent step left and undoes nothing of the user's.
    UserInput::click (*undoAuto);
    // The tempo is already 90 before this press, so the status detail is what shows that the press
    // was handled.
    EXPECT_TRUE (runUntil ([&] { return panel().getStatusDetail() == "Last edit is not an agent action - use Undo"; }))
        << panel().getStatusDetail();
    EXPECT_EQ (projectBpm(), 90);

    window->setSize (1920, 1080);
    ASSERT_TRUE (testsupport::handlePostedMessages());
    testsupport::writeSnapshot (*window, "agent_turn_auto_undone_1920x1080");
}

// A tempo out of range applies as the nearest one the project can hold, and the card says which, so
// it never reads as if the asked tempo had been set.
TEST_F (AgentTurnStandInOnItsOwnDisplay, AnAutoTurnSaysTheTempoItAppliedWhenTheAskedOneIsOutOfRange)
{
    testsupport::DisplayInput display;
    ASSERT_TRUE (display.isAvailable());
    auto& composer = panel().getComposerEditor();
    // Each input on this path is followed by a wait for its effect: focus before typing, the whole
    // text before Return, and both new cards before the reply is picked.
    display.click (composer);
    ASSERT_TRUE (runUntil ([&] { return composer.hasKeyboardFocus (true); }, 30000));
    display.type ("set tempo to 500 bpm");
    ASSERT_TRUE (runUntil ([&] { return panel().getComposerText() == "set tempo to 500 bpm"; }, 30000));
    const int before = panel().getChatCards().size();
    display.pressKey (0xff0d); // Return
    ASSERT_TRUE (runUntil ([&] { return panel().getChatCards().size() >= before + 2; }, 30000)) << rig.backend.getLog();
    juce::Component::SafePointer<Card> card (lastCard());
    ASSERT_TRUE (runUntil ([&] { return card != nullptr && finished (card); }, 30000)) << rig.backend.getLog();

    // 500 lies above the 40-240 range, so 240 is stored, and the card's last line names both
    // numbers.
    EXPECT_EQ (projectBpm(), 240);
    EXPECT_TRUE (card->getBodyText().endsWith ("\n[Auto-applied 1 DAW action - Undo available]"
                                               "\n[Applied: Tempo set to 240 BPM, not 500 BPM: the range is 40-240 BPM]"))
        << card->getBodyText();
    testsupport::writeSnapshot (*window, "agent_turn_clamped_tempo_1100x700");
}

// An action on a track or bus the project does not have is listed on the card with its reason, and
// the rest of the turn still applies.
TEST_F (AgentTurnStandInOnItsOwnDisplay, AnActionOnATargetThatDoesNotExistIsListedAsNotApplied)
{
    // With nine or more mixer children, "track 9" could name a real track and the refusals below
    // would not occur.
    ASSERT_LT (rig.appState.getProjectState().getMixerNode().getNumChildren(), 9);
    testsupport::DisplayInput display;
    ASSERT_TRUE (display.isAvailable());
    auto& composer = panel().getComposerEditor();

    struct Case
    {
        juce::String message, refusal;
    };
    // Each message joins one valid drums action to one with a missing target, so one action
    // applies and one is refused. The cases share a project and run in order: the third unmutes
    // what the first muted.
    const Case cases[] = {
        { "mute drums and mute track 9", "set_track_mute: track not found (Track 9)" },
        { "solo drums and transpose track 9 up 2", "transpose_track_notes: track not found (Track 9)" },
        { "unmute drums and bypass compressor on bus 9", "set_fx_enabled: FX bus not found (bus 9)" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.message);
        display.click (composer);
        ASSERT_TRUE (runUntil ([&] { return composer.hasKeyboardFocus (true); }, 30000));
        display.type (c.message);
        ASSERT_TRUE (runUntil ([&] { return panel().getComposerText() == c.message; }, 30000)) << panel().getComposerText();
        const int before = panel().getChatCards().size();
        display.pressKey (0xff0d); // Return
        ASSERT_TRUE (runUntil ([&] { return panel().getChatCards().size() >= before + 2; }, 30000)) << rig.backend.getLog();
        juce::Component::SafePointer<Card> card (lastCard());
        ASSERT_TRUE (runUntil ([&] { return card != nullptr && finished (card); }, 30000)) << rig.backend.getLog();

        EXPECT_TRUE (card->getBodyText().endsWith ("\n[Auto-applied 1 DAW action - Undo available]"
                                                   "\n[Refused: " + c.refusal + "]"))
            << card->getBodyText();
        EXPECT_EQ (rig.appState.getProjectState().getUndoManager().getUndoDescription(), agentAutoDawActionsUndoName);

        // c refers into the array, so comparing addresses picks out the first case. The mute is
        // checked only there, as the last case removes it.
        if (&c == &cases[0])
        {
            EXPECT_TRUE (drumsMuted());
            testsupport::writeSnapshot (*window, "agent_turn_missing_track_1100x700");
        }
    }
}

TEST_F (AgentTurnStandInOnItsOwnDisplay, StopBeforeAnyTextEndsTheTurnAndItsLateReplyChangesNothing)
{
    // The stand-in holds this turn's text until the cancel, then replies in full anyway.
    auto* card = sendTyped ("#late mute drums");
    ASSERT_NE (card, nullptr) << rig.backend.getLog();
    juce::Component::SafePointer<Card> safeCard (card);
    EXPECT_TRUE (card->getBodyText().startsWith ("Connecting to ")) << card->getBodyText();
    ASSERT_EQ (panel().getAskButton().getButtonText(), "Stop");
    // Stop is pressed only after the turn's single tool activity has completed, which puts the
    // cancel between the tool work and the first text.
    ASSERT_TRUE (runUntil ([&] { return safeCard != nullptr && safeCard->getToolActivities().size() == 1
                                        && safeCard->getToolActivities()[0].status == "completed"; }, 10000));
    testsupport::writeSnapshot (*window, "agent_turn_waiting_1100x700");

    UserInput::click (panel().getAskButton());
    ASSERT_TRUE (runUntil ([&] { return ! panel().isAgentTurnBusy(); }));
    EXPECT_EQ (card->getBodyText(), "Turn cancelled. [Cancelled]");
    EXPECT_EQ (panel().getAskButton().getButtonText(), "Ask Agent");
    const int cards = panel().getChatCards().size();

    // The next turn's reply comes after the late one; by then the late one was dropped.
    auto* next = sendTyped ("hello");
    ASSERT_NE (next, nullptr);
    juce::Component::SafePointer<Card> safeNext (next);
    ASSERT_TRUE (runUntil ([&] { return safeNext != nullptr && finished (safeNext); }, 20000)) << rig.backend.getLog();
    // Two more cards are the new message and its reply; a card for the late reply would make
    // three.
    EXPECT_EQ (panel().getChatCards().size(), cards + 2) << "the late reply added no card";
    ASSERT_NE (safeCard, nullptr);
    EXPECT_EQ (safeCard->getBodyText(), "Turn cancelled. [Cancelled]");
    EXPECT_FALSE (drumsMuted());
    EXPECT_NE (rig.appState.getProjectState().getUndoManager().getUndoDescription(), agentAutoDawActionsUndoName);
    testsupport::writeSnapshot (*window, "agent_turn_cancelled_1100x700");
}

TEST_F (AgentTurnStandInOnItsOwnDisplay, TheStemDialogsAskAgentSendsTheStemAndItsProposalStartsTheStem)
{
    // Replaces the mode 3 chosen in SetUp, so this turn ends in a proposal with buttons to press.
    panel().getAgencyModeBox().setSelectedId (2, juce::sendNotificationSync);
    UserInput::click (window->getWorkspace()->getStemButton());
    ASSERT_TRUE (runUntil ([&] { return window->getWorkspace()->getNeuralStemDialog() != nullptr; }));
    auto* dialog = window->getWorkspace()->getNeuralStemDialog();
    auto& roles = dialog->getRoleChoice();

    // The role is found by its text, not by a fixed index. The loop does nothing when no item
    // matches, so the assert after it catches that.
    for (int i = 0; i < roles.getNumItems(); ++i)
        if (roles.getItemText (i) == "Strings")
            roles.setSelectedItemIndex (i, juce::sendNotificationSync);

    ASSERT_EQ (roles.getText(), "Strings");
    dialog->getPromptEditor().setText ("warmer and rounder", juce::sendNotification);
    testsupport::writeSnapshot (*dialog, "neural_stem_dialog_ask_agent");

    const int before = panel().getChatCards().size();
    UserInput::click (dialog->getAskAgentButton());
    ASSERT_TRUE (runUntil ([&] { return window->getWorkspace()->getNeuralStemDialog() == nullptr; }));
    // lastCard() is fetched anew on each poll, and the count is tested first, so an older finished
    // card cannot end the wait.
    ASSERT_TRUE (runUntil ([&] { return panel().getChatCards().size() >= before + 2 && finished (lastCard()); }, 20000))
        << rig.backend.getLog();

    // The old count is the index of the first new card, the user's message: with 0 cards before,
    // get (0) is the message and the last card is the reply.
    EXPECT_TRUE (panel().getChatCards().get (before)->getBodyText().startsWith ("Refine Neural Strings (Bars 1-8): warmer and rounder"))
        << panel().getChatCards().get (before)->getBodyText();
    auto* card = lastCard();
    EXPECT_TRUE (card->getHeaderText().endsWith (" [Stem Proposal]")) << card->getHeaderText();
    EXPECT_TRUE (card->getDetailText().startsWithIgnoreCase ("strings")) << card->getDetailText();
    juce::StringArray labels;

    for (auto* b : card->getActionButtons())
        labels.add (b->getButtonText());

    // The order matters as well as the names, because the button at index 1 is pressed below.
    ASSERT_EQ (labels, juce::StringArray ({ "Replace Stem", "New Stem Track", "Edit Prompt" }));
    testsupport::writeSnapshot (*window, "agent_turn_stem_proposal_1100x700");

    // Its stem starts as a neural stem job; a second press right after it is refused.
    int handed = 0;
    const auto startStem = panel().onNewStem;
    ASSERT_TRUE (startStem != nullptr);
    // The wrapper counts the calls and still passes them to the original callback, copied
    // beforehand, so the stem really starts.
    panel().onNewStem = [&handed, startStem] (const PromptPanel::StemRefineContext& c, const juce::String& prompt,
                                              const juce::String& mode)
    {
        ++handed;
        startStem (c, prompt, mode);
    };
    auto* newStem = card->getActionButtons()[1];
    UserInput::doubleClick (*newStem);
    auto& stems = window->getStems();
    // Either sign will do, since a job that has already ended is no longer running but may have
    // left a status.
    ASSERT_TRUE (runUntil ([&] { return stems.isNeuralStemJobRunning() || stems.getNeuralStemStatus().isNotEmpty(); }));
    // Handling the queued messages first lets a second hand-over, if one was posted, reach the
    // counter before it is compared with 1.
    ASSERT_TRUE (testsupport::handlePostedMessages());
    EXPECT_EQ (handed, 1);
}
