#include "agent/AgentActionBatch.h"
#include "main/GenerationSummaryDialog.h"
#include "main/StandInWindow.h"
#include "project/AgentChatRecords.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "project/Track.h"
#include "support/DisplayInput.h"
#include "support/ShownMenus.h"
#include "support/UserInput.h"
#include "ui/prompt/ChatCards.h"
#include "ui/prompt/ChatMessageCard.h"
#include "util/Json.h"

#include <gtest/gtest.h>

using testsupport::runUntil;
using testsupport::UserInput;
using Card = PromptPanel::ChatMessageCard;

namespace
{
juce::File homeThreadsFile()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".orvane/agent_threads.json");
}

// The parameters are given as JSON text and parsed here, so {"bpm": 100} becomes an object with a
// bpm property, the form in which the action carries it.
AgentAction action (const char* tool, const char* params)
{
    AgentAction a;
    a.toolName = tool;
    a.params = util::parseJson (params);
    return a;
}

// The title matters to the tests: findCard looks a card up by the start of its header, and "Orvane
// Agent" is what they pass. Actions become the Apply or Confirm button of the card, while action
// cards bring buttons of their own such as "Generate This".
Project::AgentChatMessage agentMessage (const juce::String& body, std::vector<AgentAction> actions,
                                        std::vector<AgentActionCard> cards = {})
{
    Project::AgentChatMessage m;
    m.role = "agent";
    m.title = "Orvane Agent";
    m.body = body;
    m.providerId = "orvane_local";
    m.dawActions = std::move (actions);
    m.actionCards = std::move (cards);
    return m;
}

// Keeps the buttons' order, so the position of a label here is the index to use with
// getActionButtons(): in { "Apply 1 DAW Action", "Undo" }, button 0 applies and button 1 undoes.
juce::StringArray labels (const Card& card)
{
    juce::StringArray texts;

    for (auto* b : card.getActionButtons())
        texts.add (b->getButtonText());

    return texts;
}

/** The whole window against the stand-in, its conversation kept in the home folder's threads file. */
class AgentThreadsStandInTest : public ::testing::Test
{
protected:
    // The threads file is deleted before the window opens, since an opening window takes its
    // threads from it and would otherwise show those of an earlier test. A fatal failure in here
    // keeps GoogleTest from running the test body.
    void SetUp() override
    {
        homeThreadsFile().deleteFile();
        ASSERT_TRUE (rig.start()) << rig.backend.getLog();
        prepare (*window);
    }

    // Runs before the fixture's members are destroyed, so the rig is closed while a restartedState
    // its window may be using is still alive.
    void TearDown() override { rig.close(); }

    void prepare (MainComponent& w) { ASSERT_TRUE (rig.prepare (w, output)) << rig.backend.getLog(); }

    /** Closes the window (which writes the threads file) and opens it again on a fresh state, as
        quitting and starting the application does. */
    void restart()
    {
        // The window has to be closed before the state is replaced: on a second restart the
        // assignment below destroys the AppState that the window of the first restart was running
        // on.
        ASSERT_TRUE (rig.closeForRestart());
        restartedState = std::make_unique<AppState> (rig.temp.getChildFile ("settings-after-restart.xml"));
        ASSERT_TRUE (rig.reopen (*restartedState, output)) << rig.backend.getLog();
    }

    // The rig's own state serves until the first restart and restartedState from then on. Call
    // this again after restart() instead of keeping the reference.
    AppState& state() { return restartedState != nullptr ? *restartedState : rig.appState; }
    Project::ProjectState& project() { return state().getProjectState(); }
    PromptPanel& panel() const { return *window->getPromptPanel(); }
    // Returns null when the panel has no cards; a caller that uses the result directly relies on a
    // card being there.
    Card* lastCard() const { return panel().getChatCards().size() > 0 ? panel().getChatCards().getLast() : nullptr; }
    // Reads the tempo from the project, where state().getBpm() asks the AppState; a test that
    // compares both shows that the two agree. Rounding lets a fractional tempo be compared with a
    // whole number.
    int projectBpm() { return juce::roundToInt (project().getGeneration().getBpm (0.0)); }

    Card* findCard (const juce::String& headerStart) const { return testsupport::findChatCard (panel(), headerStart); }

    void click (juce::Button* button) const { testsupport::clickShown (*window, button); }

    /** The stand-in's log of feedback and repairs, one JSON object a line. */
    juce::Array<juce::var> storedFeedback() const
    {
        // The file is read afresh on each call, so this can be polled while the backend is still
        // writing. A file that does not exist yet loads as empty text and gives an empty array.
        juce::StringArray lines;
        lines.addLines (rig.backend.getHome().getChildFile (".orvane/standin_feedback.jsonl").loadFileAsString());
        juce::Array<juce::var> objects;

        // Entries keep the order of the lines, so index 0 is the oldest. Blank lines are skipped,
        // as they would otherwise raise the count the tests wait for.
        for (const auto& line : lines)
            if (line.trim().isNotEmpty())
                objects.add (util::parseJson (line));

        return objects;
    }

    // Declared first because window and output below are initialised from it.
    testsupport::StandInWindow rig;
    // A reference to the rig's own pointer, not a copy, so after a restart it leads to the window
    // that the rig holds then.
    std::unique_ptr<MainComponent>& window = rig.window;
    std::unique_ptr<AppState> restartedState;
    juce::File output { rig.temp.getChildFile ("output") };
};

/** The Threads menu is a window of its own, which windows of tests beside it could cover or dismiss.
    The button is clicked through the display: an open menu follows the display's own pointer,
    which a user's hand has on the button. */
class AgentThreadsMenuStandInOnItsOwnDisplay : public AgentThreadsStandInTest
{
protected:
    // The base set-up comes first, as it opens the window that is then put on the desktop.
    void SetUp() override
    {
        AgentThreadsStandInTest::SetUp();
        UserInput::showOnDesktop (*window);
    }

    // Menus still open are dismissed first, so that the wait at the end can't be satisfied by an
    // earlier menu. The result tells whether a menu appeared.
    bool openThreadsMenu() const
    {
        testsupport::dismissShownMenus();
        display.click (panel().getThreadsButton());
        return testsupport::waitForShownMenu();
    }

    // Opens the menu anew for each choice and gives false if it did not open, in which case no
    // item is looked for.
    bool choose (const juce::String& item) const
    {
        return openThreadsMenu() && testsupport::chooseShownMenuItem (item);
    }

    // Mutable because the const helpers above click through it.
    mutable testsupport::DisplayInput display;
};
} // namespace

// Follows one result card through three kinds of feedback. The log grows by one line for each, so
// indexes 0, 1 and 2 are the like, the critique and the repair; a line sent when Like is switched
// off would shift them.
TEST_F (AgentThreadsStandInTest, AResultCardsFeedbackReachesTheBackendAsTheCardsTogglesLeftIt)
{
    panel().getComposerEditor().setText ("lofi 85 BPM chill", juce::sendNotification);
    click (&panel().getGenerateButton());
    ASSERT_TRUE (runUntil ([&] { return window->getGeneration().getSummaryDialog() != nullptr; }, 60000)) << rig.backend.getLog();
    window->getGeneration().getSummaryDialog()->setVisible (false);
    ASSERT_TRUE (runUntil ([&] { return findCard ("Generation Complete") != nullptr; }));
    auto* card = findCard ("Generation Complete");
    ASSERT_TRUE (card->isFeedbackEnabled());
    const auto thread = panel().getActiveThreadId();

    // The backend logs a request some time after the click, so each check of a line first waits
    // until at least n lines exist.
    const auto waitForLines = [&] (int n) { return runUntil ([&] { return storedFeedback().size() >= n; }); };

    // Like: kept, +1, this thread; the panel confirms at once, before the backend answers.
    auto* likeButton = card->getLikeButton();
    click (likeButton);
    EXPECT_EQ (panel().getStatusText(), "Status: Saved");
    EXPECT_EQ (panel().getStatusDetail(), "Liked preference saved");
    ASSERT_TRUE (waitForLines (1)) << rig.backend.getLog();
    auto like = storedFeedback()[0]["payload"];
    EXPECT_EQ ((int) like["binary_label"], 1);
    EXPECT_EQ (like["signal_type"].toString(), "kept");
    EXPECT_EQ (like["session_id"].toString(), thread);

    // Like switched off again sends nothing; then neither toggle is on.
    click (card->getLikeButton());
    click (card->getCritiqueButton());
    ASSERT_TRUE (card->isFeedbackExpanded());
    // The spaces around the text are there on purpose: the stored opinion is expected to be
    // "warmer keys", without them.
    card->getCritiqueEditor()->setText ("  warmer keys  ");
    click (card->getSavePreferenceButton());
    ASSERT_TRUE (waitForLines (2)) << rig.backend.getLog();
    auto critique = storedFeedback()[1]["payload"];
    // With neither toggle on, the label is left out altogether instead of being sent as 0, while
    // the signal is still "kept".
    EXPECT_FALSE (critique.hasProperty ("binary_label")) << util::toJson (critique);
    EXPECT_EQ (critique["signal_type"].toString(), "kept");
    EXPECT_EQ (critique["opinion_markdown"].toString(), "warmer keys");

    // Save & Repair MIDI with neither toggle on counts as a dislike that regenerates.
    click (card->getSaveAndRepairButton());
    ASSERT_TRUE (waitForLines (3)) << rig.backend.getLog();
    // A repair is logged under "repair_request", not under "payload" as the two entries before it.
    auto repair = storedFeedback()[2]["repair_request"];
    EXPECT_EQ ((int) repair["binary_label"], -1) << util::toJson (repair);
    EXPECT_EQ (repair["signal_type"].toString(), "regenerated");
    EXPECT_EQ (repair["session_id"].toString(), thread);
    ASSERT_TRUE (runUntil ([&] { return ! state().isGenerating() && findCard ("Regeneration Complete") != nullptr; }, 60000))
        << rig.backend.getLog();
    // Like, critique and repair make three. Checked again after the regeneration, which leaves
    // time for a stray fourth line to show up.
    EXPECT_EQ (storedFeedback().size(), 3) << "switching Like off sent nothing";
}

// Goes from stored messages through a restart, apply, undo and a second restart. The BPM starts at
// bpmBefore, goes to 100 and back in the first thread, then to 110 and back in the second, so both
// undo checks can compare with the same value.
TEST_F (AgentThreadsStandInTest, AfterARestartStoredActionCardsComeBackAsTheyWereLeftAndApplyOnce)
{
    // A 1-Click thread with one action and an Ask thread with three, written to the threads file.
    const auto oneClick = panel().getActiveThreadId();
    project().getAgentChat().appendAgentMessage (oneClick, agentMessage ("Faster.", { action ("set_bpm", R"({"bpm": 100})") }));
    const auto ask = project().getAgentChat().createAgentThread ("Ask Thread", "orvane_local", AgentApprovalMode::Confirm);
    project().getAgentChat().appendAgentMessage (ask, agentMessage ("Three changes.", { action ("set_bpm", R"({"bpm": 110})"),
                                                                                        action ("set_track_mute", R"({"track": 1, "muted": true})"),
                                                                                        action ("set_key", R"({"key": "D minor"})") }));
    // The active thread is stored as well: this is the one the window is expected to open with
    // after the restart.
    project().getAgentChat().setActiveAgentThreadId (oneClick);
    ASSERT_TRUE (panel().getThreadsFile().save());

    restart();
    ASSERT_EQ (panel().getActiveThreadId(), oneClick);
    auto* card = findCard ("Orvane Agent");
    ASSERT_NE (card, nullptr) << "the thread came back from the file";
    EXPECT_EQ (card->getBodyText(), "Faster.");
    EXPECT_EQ (labels (*card), juce::StringArray ({ "Apply 1 DAW Action", "Undo" }));
    testsupport::writeSnapshot (*window, "threads_restored_one_click_1100x700");

    const int bpmBefore = state().getBpm();
    // If the project already stood at 100 BPM, applying the action would change nothing and the
    // check below would prove nothing.
    ASSERT_NE (bpmBefore, 100);
    click (card->getActionButtons()[0]);
    EXPECT_EQ (state().getBpm(), 100);
    EXPECT_EQ (project().getUndoManager().getUndoDescription(), agentDawActionsUndoName);

    // Applied once: the card shows it, and its first button applies nothing again.
    EXPECT_EQ (labels (*card), juce::StringArray ({ "Applied (1)", "Undo" }));
    EXPECT_FALSE (card->getActionButtons()[0]->isEnabled());
    // The number of undo steps reveals a second apply even where the values would stay the same,
    // as setting 100 BPM twice would.
    const int stepsApplied = project().getUndoManager().getUndoDescriptions().size();
    click (card->getActionButtons()[0]);
    EXPECT_EQ (project().getUndoManager().getUndoDescriptions().size(), stepsApplied) << "no second apply";
    click (card->getActionButtons()[1]);
    EXPECT_EQ (state().getBpm(), bpmBefore);
    EXPECT_EQ (window->getStatusText(), "Undid last Orvane Agent action");
    EXPECT_NE (project().getUndoManager().getUndoDescription(), agentDawActionsUndoName);

    // Both presses told the backend the outcome, without a verifier reward: a restored card has none.
    ASSERT_TRUE (runUntil ([&] { return storedFeedback().size() >= 2; })) << rig.backend.getLog();
    // The lines follow the presses: Apply was clicked first and logged as kept with 1, Undo second
    // and logged as undone with -1.
    const auto kept = storedFeedback()[0]["payload"], undone = storedFeedback()[1]["payload"];
    EXPECT_EQ (kept["signal_type"].toString() + " " + kept["binary_label"].toString(), "kept 1");
    EXPECT_EQ (undone["signal_type"].toString() + " " + undone["binary_label"].toString(), "undone -1");
    EXPECT_EQ (kept["session_id"].toString(), oneClick);
    EXPECT_FALSE (kept.hasProperty ("verifier_reward")) << util::toJson (kept);

    // The Ask thread shows its three actions for confirmation, then reads as applied.
    panel().selectThread (ask);
    // The thread was created with AgentApprovalMode::Confirm, and selecting it brings the panel
    // into the matching mode, 1.
    EXPECT_EQ (panel().getAgencyMode(), 1);
    card = findCard ("Orvane Agent");
    ASSERT_NE (card, nullptr);
    // There is no Undo button until the actions have been applied; it joins the list together with
    // the "Applied (3)" label.
    EXPECT_EQ (labels (*card), juce::StringArray ("Confirm & Apply (3)"));
    click (card->getActionButtons()[0]);
    EXPECT_EQ (state().getBpm(), 110);
    // The action named track 1, which is the mixer child at index 1, so tracks are counted from
    // zero here.
    EXPECT_TRUE (Project::Track (project().getMixerNode().getChild (1)).isMuted());
    EXPECT_EQ (labels (*card), juce::StringArray ({ "Applied (3)", "Undo" }));
    EXPECT_FALSE (card->getActionButtons()[0]->isEnabled());
    testsupport::writeSnapshot (*window, "threads_restored_applied_1100x700");

    window->setSize (1920, 1080);
    // Lets messages posted by the resize be handled before the picture is taken.
    testsupport::handlePostedMessages();
    testsupport::writeSnapshot (*window, "threads_restored_applied_1920x1080");
    window->setSize (1100, 700);

    // A single press must take back the whole confirmation: the tempo returns from 110 to
    // bpmBefore and the track is no longer muted. Three separate steps would need three presses.
    click (card->getActionButtons()[1]);
    EXPECT_EQ (state().getBpm(), bpmBefore) << "one confirmation was one step";
    EXPECT_FALSE (Project::Track (project().getMixerNode().getChild (1)).isMuted());

    // After another restart both cards are as they were left: applied, with nothing to apply again.
    ASSERT_TRUE (panel().getThreadsFile().save());
    restart();
    // Both cards had their actions undone before the restart and still read as applied: Undo
    // reverts the project but does not make a card applicable again.
    for (const auto& [thread, applied] : { std::pair { oneClick, "Applied (1)" }, std::pair { ask, "Applied (3)" } })
    {
        SCOPED_TRACE (applied);
        panel().selectThread (thread);
        // The cards found before the restart belonged to the closed window, so the card is looked
        // up anew in each thread.
        card = findCard ("Orvane Agent");
        ASSERT_NE (card, nullptr);
        EXPECT_EQ (labels (*card), juce::StringArray ({ applied, "Undo" }));
        EXPECT_FALSE (card->getActionButtons()[0]->isEnabled());
        const int steps = project().getUndoManager().getUndoDescriptions().size();
        click (card->getActionButtons()[0]);
        EXPECT_EQ (project().getUndoManager().getUndoDescriptions().size(), steps) << "a restored applied card applies nothing";
    }
}

// Checks the values a generate card carries at each place they must reach: first right after the
// click, then once the song has arrived.
TEST_F (AgentThreadsStandInTest, ARestoredGenerateButtonStartsTheSongWithItsStoredValues)
{
    AgentActionCard generate;
    generate.actionType = "generate";
    generate.prompt = "dusty boom bap with vinyl crackle";
    generate.negativePrompt = "no vocals";
    generate.genre = "hip_hop";
    generate.bpm = 88;
    generate.bars = 16;
    const auto thread = panel().getActiveThreadId();
    project().getAgentChat().appendAgentMessage (thread, agentMessage ("Try this.", {}, { generate }));
    // The message was added to the project directly, so the panel is asked to build the thread's
    // cards again from it.
    panel().rebuildThreadCards (thread);

    auto* card = findCard ("Orvane Agent");
    ASSERT_NE (card, nullptr);
    // The last label is made from the stored tempo, 88.
    ASSERT_EQ (labels (*card), juce::StringArray ({ "Generate This", "Edit Prompt", "Set 88 BPM" }));
    click (card->getActionButtons()[0]);

    // Every step of the one road from a prompt to a song, as the window shows it.
    const juce::String request = "dusty boom bap with vinyl crackle negative prompt: no vocals";
    // The two halves of the request are kept apart at first: the exclude field gets "no vocals",
    // while the chat, the history and the refine base get the prompt alone. They are joined, as in
    // request above, in the prompt the finished song leaves behind.
    EXPECT_EQ (panel().getExclude().getText(), "no vocals");
    EXPECT_EQ (state().getBars(), 16);
    EXPECT_EQ ((int) panel().getDurationControls().getSlider().getValue(), 16);
    EXPECT_EQ (state().getBpm(), 88);
    EXPECT_EQ (projectBpm(), 88);
    EXPECT_TRUE (state().getPrompt().isEmpty()) << "the project takes the prompt with its song";
    EXPECT_TRUE (panel().getComposerText().isEmpty());
    EXPECT_EQ (lastCard()->getBodyText(), "Generate: dusty boom bap with vinyl crackle");
    EXPECT_EQ (project().getAgentChat().getAgentMessages (thread).back().body, "Generate: dusty boom bap with vinyl crackle");
    EXPECT_EQ (panel().getPromptHistory().getRecentEntries().front().prompt, "dusty boom bap with vinyl crackle");
    EXPECT_EQ (panel().getRefineBasePrompt(), "dusty boom bap with vinyl crackle") << "a follow-up refines it";
    // Either sign will do, because a quick song may start and finish between two polls and the
    // generating state would then never be seen.
    ASSERT_TRUE (runUntil ([&] { return state().isGenerating() || window->getGeneration().getSummaryDialog() != nullptr; }, 20000))
        << rig.backend.getLog();

    // While it runs, the same button starts nothing more (the song may land meanwhile, with a card
    // of its own).
    const auto generateCards = [&]
    {
        // Counts just the cards whose text begins with "Generate: ", so a result card that arrives
        // in between does not change the number.
        int n = 0;
        for (int i = 0; i < panel().getChatCards().size(); ++i)
            n += panel().getChatCards().get (i)->getBodyText().startsWith ("Generate: ") ? 1 : 0;
        return n;
    };
    const int cards = generateCards();

    // The second press is made only while a generation is running, since that is the case under
    // test; if the song is already there, this step is skipped.
    if (state().isGenerating())
    {
        click (card->getActionButtons()[0]);
        EXPECT_EQ (generateCards(), cards);
    }

    ASSERT_TRUE (runUntil ([&] { return window->getGeneration().getSummaryDialog() != nullptr; }, 60000)) << rig.backend.getLog();
    // The prompt was empty right after the click and is filled once the song lands, both in the
    // AppState and in the project tree's generation node.
    EXPECT_EQ (state().getPrompt(), request);
    EXPECT_EQ (project().getTree().getChildWithName (Project::IDs::GENERATION).getProperty (Project::IDs::prompt).toString(), request);
    window->getGeneration().getSummaryDialog()->setVisible (false);
    ASSERT_TRUE (runUntil ([&] { return findCard ("Generation Complete") != nullptr; }));
    testsupport::writeSnapshot (*window, "threads_restored_generate_1100x700");
}

// Loads a project file that has no chat data into a window that already has two threads, and
// expects neither of them to remain.
TEST_F (AgentThreadsStandInTest, AProjectWithoutAChatShowsOneMainThread)
{
    panel().addUserMessageCard ("a message of the thread before", true);
    project().getAgentChat().createAgentThread ("Other", "orvane_local", AgentApprovalMode::Auto);

    AppState saved (rig.temp.getChildFile ("other-settings.xml"));
    // An AppState whose chat was never touched has no chat node. This and the check of the file's
    // text below make sure that the loaded project really lacks one.
    ASSERT_FALSE (saved.getProjectState().getAgentChat().findAgentChatNode().isValid());
    const auto file = rig.temp.getChildFile ("no_chat.hxv");
    ASSERT_TRUE (saved.saveProject (file));
    ASSERT_FALSE (file.loadFileAsString().contains ("AGENT_CHAT"));

    ASSERT_TRUE (state().loadProject (file));
    // Messages posted by the load are handled here, before the panel is compared with the new
    // project.
    ASSERT_TRUE (testsupport::handlePostedMessages());
    const auto threads = project().getAgentChat().listAgentThreads();
    ASSERT_EQ (threads.size(), 1u);
    EXPECT_EQ (threads[0].title, "Main Thread");
    EXPECT_EQ (threads[0].providerId, "orvane_local");
    EXPECT_EQ (panel().getActiveThreadId(), threads[0].threadId);
    EXPECT_EQ (panel().getSelectedProviderId(), "orvane_local");
    ASSERT_EQ (panel().getChatCards().size(), 1);
    EXPECT_EQ (panel().getChatCards().get (0)->getRole(), 3) << "the empty thread shows the starter card";
    testsupport::writeSnapshot (*window, "threads_project_without_chat_1100x700");
}

// Walks through the menu with one thread, then two, then one again. Menu entries show a thread's
// title and its number of messages in brackets, so "Main Thread (0)" is empty and "(1)" follows a
// first message.
TEST_F (AgentThreadsMenuStandInOnItsOwnDisplay, TheThreadsMenuCreatesSwitchesAndKeepsEachThreadsLength)
{
    // One empty thread: Delete is offered disabled, and "+ New Thread" reuses it.
    ASSERT_EQ (project().getAgentChat().listAgentThreads().size(), 1u);
    ASSERT_TRUE (openThreadsMenu());
    const auto items = testsupport::shownMenuItems();
    // Five commands, the "Saved Threads" header and the one thread make seven.
    ASSERT_GE (items.size(), 7);
    // Cuts the joined list just before the header, so the commands are compared exactly, in their
    // order, whatever follows them.
    EXPECT_EQ (items.joinIntoString ("|").upToFirstOccurrenceOf ("|Saved Threads", false, false),
               "+ New Thread|Clear Current Thread|Delete Current Thread|Vocal Pocket Mode|Orchestrate Vocal Overdub");
    EXPECT_TRUE (items.contains ("Saved Threads"));
    EXPECT_FALSE (testsupport::shownMenuItemState ("Delete Current Thread").enabled);
    EXPECT_FALSE (testsupport::shownMenuItemState ("Vocal Pocket Mode").ticked);
    EXPECT_TRUE (testsupport::shownMenuItemState ("Main Thread (0)").ticked);
    EXPECT_FALSE (testsupport::shownMenuItemState ("Saved Threads").enabled) << "a header, not a choice";
    ASSERT_TRUE (testsupport::chooseShownMenuItem ("+ New Thread"));
    EXPECT_EQ (project().getAgentChat().listAgentThreads().size(), 1u) << "an empty current thread is reused";

    // Choosing an item closes the menu, so it has to be opened again to see the tick.
    ASSERT_TRUE (choose ("Vocal Pocket Mode"));
    ASSERT_TRUE (openThreadsMenu());
    EXPECT_TRUE (testsupport::shownMenuItemState ("Vocal Pocket Mode").ticked);
    testsupport::dismissShownMenus();

    // Thread A takes two minutes from the duration box, thread B eight bars.
    const auto a = panel().getActiveThreadId();
    panel().addUserMessageCard ("thread A's first message", true);
    // The synchronous notification runs the box's handlers before the call returns, so the length
    // is set while A is still the active thread. The item with this ID reads "Duration: 2 min",
    // which is compared after switching back.
    panel().getDurationControls().getBox().setSelectedId (1120, juce::sendNotificationSync);
    ASSERT_TRUE (choose ("+ New Thread"));
    // This time a new thread must appear, because A has a message; compare the empty thread above,
    // which was reused. The wait ends when the active ID differs from A's.
    ASSERT_TRUE (runUntil ([&] { return panel().getActiveThreadId() != a; }));
    const auto b = panel().getActiveThreadId();
    panel().getDurationControls().getBox().setSelectedId (8, juce::sendNotificationSync);

    // A thread takes its first message as its title.
    const juce::String itemA = "thread A's first message (1)";
    ASSERT_TRUE (openThreadsMenu());
    EXPECT_TRUE (testsupport::shownMenuItemState ("Delete Current Thread").enabled);
    EXPECT_TRUE (testsupport::shownMenuItemState ("New Thread (0)").ticked);
    // Checked as found before its tick is read, since an item that is missing might also look
    // unticked; on failure the whole menu is printed.
    ASSERT_TRUE (testsupport::shownMenuItemState (itemA).found) << testsupport::shownMenuItems().joinIntoString ("|");
    EXPECT_FALSE (testsupport::shownMenuItemState (itemA).ticked);
    testsupport::writeSnapshotWithMenus (*window, "threads_menu_two_threads_1100x700");
    ASSERT_TRUE (testsupport::chooseShownMenuItem (itemA));
    ASSERT_TRUE (runUntil ([&] { return panel().getActiveThreadId() == a; }));
    EXPECT_EQ (panel().getDurationControls().getBox().getText(), "Duration: 2 min");
    EXPECT_EQ (lastCard()->getBodyText(), "thread A's first message");

    ASSERT_TRUE (choose ("New Thread (0)"));
    ASSERT_TRUE (runUntil ([&] { return panel().getActiveThreadId() == b; }));
    EXPECT_EQ (panel().getDurationControls().getBox().getText(), "Duration: 8 bars");

    window->setSize (1920, 1080);
    ASSERT_TRUE (testsupport::handlePostedMessages());
    ASSERT_TRUE (openThreadsMenu());
    testsupport::writeSnapshotWithMenus (*window, "threads_menu_two_threads_1920x1080");
    testsupport::dismissShownMenus();

    // Deleting B brings A back.
    ASSERT_TRUE (choose ("Delete Current Thread"));
    // With B gone, A is the one thread left and becomes active, and its own two minutes replace
    // B's eight bars in the box.
    ASSERT_TRUE (runUntil ([&] { return panel().getActiveThreadId() == a; }));
    EXPECT_EQ (project().getAgentChat().listAgentThreads().size(), 1u);
    EXPECT_EQ (panel().getDurationControls().getBox().getText(), "Duration: 2 min");
}
