#include "agent/AgentActionBatch.h"
#include "main/GenerationSummaryDialog.h"
#include "main/StandInWindow.h"
#include "support/PostedMessages.h"
#include "support/UserInput.h"
#include "ui/prompt/ChatCards.h"
#include "ui/prompt/PromptText.h"
#include "ui/arrangement/ArrangementView.h"
#include "ui/browser/StudioBrowserComponent.h"
#include "ui/prompt/ChatMessageCard.h"

#include <gtest/gtest.h>

using testsupport::runUntil;
using Card = PromptPanel::ChatMessageCard;

namespace
{
/** The whole window against the stand-in, whose verifier reports one fault in every song. */
class ChatCardsStandInTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test starts with an empty conversation, not the one the test before left in the home folder.
        juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".orvane/agent_threads.json").deleteFile();
        // A fatal failure in SetUp keeps the test body from running, so the tests can count on a
        // started backend and a connected window.
        ASSERT_TRUE (rig.start()) << rig.backend.getLog();
        window->setSize (1100, 700);
        rig.routeToStandIn (*window, output);
        ASSERT_TRUE (runUntil ([&] { return window->isBackendConnected(); })) << rig.backend.getLog();
    }

    void TearDown() override { rig.close(); }

    PromptPanel& panel() const { return *window->getPromptPanel(); }
    UI::ArrangementView& arrangement() const { return *window->getWorkspace()->getArrangementView(); }
    // Null for an empty chat. The card has to be fetched again after each turn, as a newer one may
    // have taken its place at the end.
    Card* lastCard() const { return panel().getChatCards().size() > 0 ? panel().getChatCards().getLast() : nullptr; }

    Card* findCard (const juce::String& headerStart) const { return testsupport::findChatCard (panel(), headerStart); }

    // Reads the file afresh on each call; a missing file gives an empty string, so the caller's
    // check fails instead of crashing.
    juce::String storedFeedback() const
    {
        return backend.getHome().getChildFile (".orvane/standin_feedback.jsonl").loadFileAsString();
    }

    void click (juce::Button* button) const { testsupport::clickShown (*window, button); }

    /** Scrolls the chat as a user does until the card's control is in view. */
    void scrollIntoView (juce::Component& c) const
    {
        // The control's bounds are turned into the scrolled content's coordinates, and the view is
        // placed so that the control's bottom lies 8 pixels above the view's lower edge. With a
        // bottom at 900 and a view 400 high, the view starts at 508 and ends at 908. A control
        // near the top would give a negative start, which is held at 0.
        auto& viewport = panel().getChatCards().getViewport();
        const auto inChat = viewport.getViewedComponent()->getLocalArea (&c, c.getLocalBounds());
        viewport.setViewPosition (0, juce::jmax (0, inChat.getBottom() - viewport.getViewHeight() + 8));
    }

    /** Generates a song and waits until its card carries the verifier's report. */
    Card* generateSong()
    {
        // Returns null on a timeout, so callers assert on the card before using it.
        panel().getComposerEditor().setText ("lofi 85 BPM chill", juce::sendNotification);
        click (&panel().getGenerateButton());

        if (! runUntil ([&] { return window->getGeneration().getSummaryDialog() != nullptr; }, 60000))
            return nullptr;

        // The report can reach the card after the summary dialog is up, hence a second wait. The
        // card is looked up again on each poll instead of being held from an earlier one.
        if (! runUntil ([&] { auto* c = findCard ("Generation Complete"); return c != nullptr && c->hasDiagnosticsReport(); }))
            return nullptr;

        // The summary lies over the window and would be in the way of clicks on the card.
        window->getGeneration().getSummaryDialog()->setVisible (false);
        return findCard ("Generation Complete");
    }

    // The references below point into the rig, so it has to be declared before them. The text
    // after --verifier-fault comes back on the song's card as "groove: Kick drifts off the grid".
    testsupport::StandInWindow rig { { "--no-fluidsynth", "--verifier-fault", "groove:Kick drifts off the grid" } };
    testsupport::HarmobackProcess& backend = rig.backend;
    AppState& appState = rig.appState;
    testsupport::TempFolder& temp = rig.temp;
    std::unique_ptr<MainComponent>& window = rig.window;
    juce::File output { rig.temp.getChildFile ("output") };
};
} // namespace

TEST_F (ChatCardsStandInTest, ASongsCardShowsItsAuditAndSendsFeedbackAndRepairs)
{
    auto* card = generateSong();
    ASSERT_NE (card, nullptr) << backend.getLog();

    EXPECT_TRUE (card->getGateBadgeText().startsWith ("[Gate Fail | Score ")) << card->getGateBadgeText();
    // Cuts off a trailing part that begins with " (+"; when there is none, the whole summary is
    // compared.
    EXPECT_EQ (card->getDiagnosticsSummary().upToFirstOccurrenceOf (" (+", false, false), "groove: Kick drifts off the grid")
        << card->getDiagnosticsSummary();
    EXPECT_TRUE (card->getAuditLine().startsWith ("Audio Audit: Warn | Match ")) << card->getAuditLine();
    ASSERT_NE (card->getRepairButton(), nullptr);
    // Visible alone is not enough: a button laid out beyond the card's edge would be clipped.
    EXPECT_TRUE (card->getRepairButton()->isVisible() && card->getLocalBounds().contains (card->getRepairButton()->getBounds()));
    ASSERT_FALSE (card->getSongSections().empty());
    EXPECT_EQ (card->getSongSections().front().name, window->getSongTimeline().getSongSections().front().name)
        << "the chips name the song's own sections";

    panel().getChatCards().getViewport().setViewPosition (0, card->getY());
    testsupport::writeSnapshot (*window, "chat_cards_audit_1100x700");

    // A like is stored by the backend.
    click (card->getLikeButton());
    ASSERT_TRUE (runUntil ([&] { return window->getStatusText() == "Liked preference saved"; }))
        << window->getStatusText();
    EXPECT_EQ (panel().getStatusDetail(), "Liked preference saved") << "the reply does not relabel the like";
    EXPECT_TRUE (storedFeedback().contains ("\"binary_label\": 1")) << storedFeedback();

    // A dislike opens the critique; a chip marks its bars over the arrangement.
    click (card->getDislikeButton());
    ASSERT_TRUE (card->isFeedbackExpanded());
    // The first chip stands for the first section, which is the one the repair's start bar is
    // compared with further down.
    auto* chip = card->getSectionChips()[0];
    click (chip);
    EXPECT_FALSE (arrangement().getChangeMarkRects().empty()) << "the highlighted section is marked";

    window->setSize (1920, 1080);
    panel().getChatCards().layout (false, card);
    // Lays the chat out for the new width and lets posted updates run, so that the picture shows
    // the settled window.
    ASSERT_TRUE (testsupport::handlePostedMessages());
    testsupport::writeSnapshot (*window, "chat_cards_critique_1920x1080");
    window->setSize (1100, 700);

    // Save & Repair MIDI regenerates the highlighted section with the critique.
    card->getCritiqueEditor()->setText ("tighter kick");
    // The open critique makes the card taller, and the click needs the button in view.
    scrollIntoView (*card->getSaveAndRepairButton());
    // The stand-in may finish the repair while the hand still paces its click: what was asked is
    // read when the generation starts.
    struct RepairAsked : AppState::Listener
    {
        explicit RepairAsked (MainComponent& w) : window (w) {}
        void generationStarted() override
        {
            // Copies the values out at the moment of the start, because they belong to the running
            // request and a later read could find them changed.
            const auto& regeneration = window.getGeneration().getWorkflow().getRegeneration();
            started = true;
            startBar = regeneration.pendingStartBar;
            repair = regeneration.isRepair;
        }
        MainComponent& window;
        bool started = false, repair = false;
        int startBar = -1;
    } asked (*window);
    // Added before the click, since the generation may start while the click is still being
    // handled.
    appState.addListener (&asked);
    click (card->getSaveAndRepairButton());
    const auto& section = card->getSongSections().front();
    const bool started = runUntil ([&] { return asked.started; });
    // Removed before the assertion, which leaves the test on failure: the listener lives on the
    // stack, and a later event would call an object that is gone.
    appState.removeListener (&asked);
    ASSERT_TRUE (started) << window->getStatusText();
    // The section counts its bars from 1 and the pending request from 0, so a section starting at
    // bar 1 is asked for as 0. The listener's initial -1 marks a start that was not heard.
    EXPECT_EQ (asked.startBar, section.startBar - 1);
    EXPECT_TRUE (asked.repair);
    ASSERT_TRUE (runUntil ([&] { return ! appState.isGenerating() && findCard ("Regeneration Complete") != nullptr; }, 60000))
        << backend.getLog();

    // One-click repair of the verifier's faults: the instruction goes to the composer and out as an agent turn.
    // The regeneration's summary lies over the window: the user closes it first.
    if (auto* summary = window->getGeneration().getSummaryDialog(); summary != nullptr && summary->isShowing())
    {
        auto* close = testsupport::findButtonByText (*summary, "Close");
        ASSERT_NE (close, nullptr);
        testsupport::UserInput::click (*close);
        // The dialog may be hidden or destroyed by its button, so it is fetched again on each poll
        // and both outcomes count as closed.
        ASSERT_TRUE (runUntil ([&] { auto* s = window->getGeneration().getSummaryDialog(); return s == nullptr || ! s->isShowing(); },
                               30000));
    }

    const int before = panel().getChatCards().size();
    scrollIntoView (*card->getRepairButton());
    click (card->getRepairButton());
    EXPECT_TRUE (panel().getComposerText().startsWith ("Repair lofi arrangement: fix ")) << panel().getComposerText();
    EXPECT_EQ (window->getStatusText(), "Dispatching 1-click verifier repair...");
    // The size is tested first, which also means lastCard() is not null. Role 1 is the agent's
    // reply; waiting for the end of its stream keeps the test from finishing in the middle of a
    // turn.
    ASSERT_TRUE (runUntil ([&] { return panel().getChatCards().size() > before && ! lastCard()->isStreamingTurn()
                                        && lastCard()->getRole() == 1; },
                           20000))
        << backend.getLog();
}

// The Analyze menu closes when another window takes the display's focus, so this runs on a display of
// its own.
TEST_F (ChatCardsStandInTest, TheAnalyzeEntryTakesAddressesAndDroppedFilesAndAppliedFindingsReachTheChatOnItsOwnDisplay)
{
    // Analyze -> "Analyze URL..." opens the address dialog; the stand-in cannot fetch addresses and says so.
    juce::Button* analyze = nullptr;

    // The button is found by its label among the panel's direct children, and stays null when
    // there is no match.
    for (auto* c : panel().getChildren())
        if (auto* b = dynamic_cast<juce::Button*> (c); b != nullptr && b->getButtonText() == "Analyze")
            analyze = b;

    using testsupport::UserInput;
    ASSERT_NE (analyze, nullptr);
    UserInput::showOnDesktop (*window);
    UserInput::click (*analyze);
    // An open popup menu is a modal component, so this waits until the menu can take keys.
    ASSERT_TRUE (runUntil ([] { return juce::Component::getCurrentlyModalComponent() != nullptr; }, 20000));

    // The first down key lands on the first entry and the second on the entry below it, which
    // return then chooses.
    for (const auto key : { juce::KeyPress::downKey, juce::KeyPress::downKey, juce::KeyPress::returnKey })
        UserInput::press (*window, juce::KeyPress (key));

    ASSERT_TRUE (runUntil ([&] { return panel().getAnalyzeUrlDialog() != nullptr; }));
    auto* dialog = panel().getAnalyzeUrlDialog();
    ASSERT_NE (dialog, nullptr);
    auto& url = *dialog->getTextEditor ("url");
    // Keys go to the component with the focus, so the field must have it before the text is typed.
    ASSERT_TRUE (UserInput::clickToFocus (url));
    UserInput::type (url, "  https://example.org/track  ");
    // The field keeps the spaces around the address just as they were typed.
    EXPECT_EQ (url.getText(), "  https://example.org/track  ");
    testsupport::writeSnapshot (*dialog, "chat_analyze_url_dialog");
    UserInput::press (url, juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (runUntil ([&] { return panel().getAnalyzeUrlDialog() == nullptr; }));
    ASSERT_TRUE (runUntil ([&] { return window->getStatusText() == "Analyze error"; })) << window->getStatusText();

    // A dropped WAV is analysed, and applying the findings adds the reference card.
    const auto wav = temp.getChildFile ("ref.wav");
    {
        // Two seconds of mono sound at 44.1 kHz. A burst of 2000 samples, about 45 ms, starts
        // every 22050 samples, so there are four bursts half a second apart: a steady pulse of 120
        // per minute with silence between.
        juce::AudioBuffer<float> tone (1, 44100 * 2);

        for (int i = 0; i < tone.getNumSamples(); ++i)
            tone.setSample (0, i, (i % 22050) < 2000 ? 0.8f * std::sin ((float) i * 0.3f) : 0.0f);

        juce::WavAudioFormat format;
        // The writer owns the stream. Leaving this block destroys it, which completes the WAV
        // header and closes the file before the file is dropped on the panel.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::FileOutputStream (wav), 44100.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
    }

    const juce::StringArray dropped { temp.getChildFile ("beats.wav").getFullPathName(), wav.getFullPathName() };
    ASSERT_TRUE (panel().isInterestedInFileDrag (dropped));
    panel().filesDropped (dropped, 20, 200);
    ASSERT_TRUE (runUntil ([&] { return window->getReferenceAnalysis().getAnalyzeResultDialog() != nullptr; }, 20000)) << backend.getLog();

    // Counted before the dialog is accepted, so that the wait can tell the new card from those
    // already there.
    const int before = panel().getChatCards().size();
    UserInput::press (*window->getReferenceAnalysis().getAnalyzeResultDialog(), juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (runUntil ([&] { return panel().getChatCards().size() > before; }));
    auto* card = lastCard();
    EXPECT_EQ (card->getHeaderText(), "Reference Analysis");
    EXPECT_TRUE (card->getBodyText().startsWith ("BPM ")) << card->getBodyText();
    ASSERT_FALSE (card->getActionButtons().isEmpty());
    EXPECT_EQ (card->getActionButtons()[0]->getButtonText(), "Generate From Hints");
    testsupport::writeSnapshot (*window, "chat_reference_analysis_card_1100x700");

    // The studio browser's attached page goes with agent turns, and its Analyze asks for the same analysis.
    auto* browser = window->getWorkspace()->getStudioBrowser();
    ASSERT_NE (browser, nullptr);
    EXPECT_TRUE (browser->getAttachButton().isEnabled());
    EXPECT_TRUE (browser->getAnalyzeButton().isEnabled());
    // The browser's callbacks are called directly, so no page has to load. Detaching must empty
    // the address again, or later agent turns would still carry the old page.
    browser->onAttachedUrlChanged (true, "https://example.org/track");
    EXPECT_EQ (panel().buildSessionContext().activeBrowserUrl, "https://example.org/track");
    browser->onAttachedUrlChanged (false, {});
    EXPECT_EQ (panel().buildSessionContext().activeBrowserUrl, "");
    browser->onAnalyzeReference ("https://example.org/other");
    // This text replaces the earlier "Analyze error", so the wait below can only be met by the
    // second analysis.
    EXPECT_EQ (window->getStatusText(), "Analyzing URL...");

    // Each failed address analysis leaves its warning box open, as the user would find it; closed
    // here, since they outlive the window and would sit over the next test's window.
    ASSERT_TRUE (runUntil ([&] { return window->getStatusText() == "Analyze error"; })) << window->getStatusText();
    int warnings = 0;
    ASSERT_TRUE (runUntil ([&]
                           {
                               // Each poll closes at most one box. The typed address and the
                               // browser's address leave one each, so the count has to reach 2
                               // with nothing modal left; an empty screen before the second box
                               // appears does not end the wait.
                               if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent()))
                               {
                                   ++warnings;
                                   alert->exitModalState (0);
                               }
                               return warnings >= 2 && juce::Component::getCurrentlyModalComponent() == nullptr;
                           }));
}

TEST_F (ChatCardsStandInTest, AConfirmedReplysActionsApplyOnceAndTheCardThenReadsAsApplied)
{
    panel().setAgencyMode (1, false);
    const int bpmBefore = appState.getBpm();
    // If the tempo were 96 already, the wait for 96 further down would pass without the action
    // having been applied.
    ASSERT_NE (bpmBefore, 96);
    panel().getComposerEditor().setText ("set the tempo to 96", juce::sendNotification);
    panel().sendAgentMessage();
    // The user's own message is a card too, so the role is checked as well as the end of the
    // stream.
    ASSERT_TRUE (runUntil ([&] { auto* c = lastCard(); return c != nullptr && c->getRole() == 1 && ! c->isStreamingTurn(); },
                           20000))
        << backend.getLog();

    auto* card = lastCard();
    auto buttons = card->getActionButtons();
    ASSERT_FALSE (buttons.isEmpty());
    ASSERT_EQ (buttons[0]->getButtonText(), "Confirm & Apply (1)");

    auto& undo = appState.getProjectState().getUndoManager();
    // Pressed twice in quick succession, the second press landing while the first is handled.
    if (! window->isOnDesktop())
        testsupport::UserInput::showOnDesktop (*window);
    testsupport::UserInput::doubleClick (*buttons[0]);
    EXPECT_TRUE (runUntil ([&] { return appState.getBpm() == 96; }, 30000)) << appState.getBpm();
    EXPECT_EQ (undo.getUndoDescription(), agentDawActionsUndoName);

    // Applying changes the card's buttons, so the list taken earlier no longer describes them. The
    // size is asserted before the entries are indexed.
    buttons = card->getActionButtons();
    ASSERT_EQ (buttons.size(), 3);
    EXPECT_EQ (buttons[0]->getButtonText(), "Applied (1)");
    EXPECT_FALSE (buttons[0]->isEnabled());
    EXPECT_EQ (buttons[1]->getButtonText(), "Undo");
    EXPECT_EQ (buttons[2]->getButtonText(), "Confirm & Generate");

    // Undo takes the batch back once; the first undo after it finds no second copy of the batch.
    click (buttons[1]);
    // Had the second press applied the batch again, one undo would leave another step of the same
    // name on top.
    EXPECT_NE (undo.getUndoDescription(), agentDawActionsUndoName) << "one confirmation made one step";
    EXPECT_EQ (appState.getBpm(), bpmBefore);
}

TEST_F (ChatCardsStandInTest, AStarterPromptGeneratesAndLengthWordsSetTheSongsLength)
{
    testsupport::UserInput::showOnDesktop (*window);
    // Gives false on a timeout in either stage. The app state and the panel each keep a generating
    // flag, and both must be down before the next prompt is sent.
    const auto waitForSong = [this]
    {
        if (! runUntil ([&] { return window->getGeneration().getSummaryDialog() != nullptr; }, 60000))
            return false;

        window->getGeneration().getSummaryDialog()->setVisible (false);
        return runUntil ([&] { return ! appState.isGenerating() && ! panel().isGenerating(); }, 20000);
    };
    // The composer's text is set directly: the summary window closed just before can keep the
    // display server's focus under load, and typing is covered by the panel's own tests.
    const auto typeIntoComposer = [this] (const juce::String& text)
    {
        // Reads the text back, so the caller learns whether the composer really holds it.
        panel().getComposerEditor().setText (text, juce::sendNotification);
        return panel().getComposerText() == text;
    };
    const auto countCards = [this] (int role)
    {
        int n = 0;

        for (int i = 0; i < panel().getChatCards().size(); ++i)
            n += panel().getChatCards().get (i)->getRole() == role ? 1 : 0;

        return n;
    };

    // SetUp deleted the stored conversation, so the starter card is the only one here.
    ASSERT_EQ (panel().getChatCards().size(), 1);
    auto* starter = panel().getChatCards().get (0);
    EXPECT_EQ (starter->getRole(), 3);
    EXPECT_EQ (starter->getHeaderText(), "Orvane Producer Agent");
    EXPECT_EQ (starter->getBodyText(), "Ask for ideas, refine tracks, or drop reference audio.");

    auto& buttons = starter->getSuggestionButtons();
    ASSERT_EQ (buttons.size(), 3);
    const char* labels[] = { "Ethiopian Jazz (104 BPM)", "West Coast G-Funk (92 BPM)", "Dark Atmospheric Trap (140 BPM)" };

    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (buttons[i]->getButtonText(), labels[i]);
        // The longest label has to fit too: at this width no button may reach past the card's
        // edge.
        EXPECT_TRUE (starter->getLocalBounds().contains (buttons[i]->getBounds())) << labels[i];
    }

    testsupport::writeSnapshot (*window, "agent_starters_1100x700");
    window->setSize (1920, 1080);
    ASSERT_TRUE (testsupport::handlePostedMessages());
    testsupport::writeSnapshot (*window, "agent_starters_1920x1080");
    window->setSize (1100, 700);

    // A starter starts a song, not an agent turn.
    ASSERT_TRUE (testsupport::UserInput::clickWhenShown (*buttons[0]));
    ASSERT_TRUE (runUntil ([&] { return appState.isGenerating() || window->getGeneration().getSummaryDialog() != nullptr; }, 20000));
    EXPECT_EQ (countCards (1), 0) << "no agent turn was sent";
    ASSERT_TRUE (waitForSong()) << backend.getLog();
    // The button's label and its prompt differ: "Ethiopian Jazz (104 BPM)" sends the longer
    // wording checked here.
    EXPECT_TRUE (appState.getPrompt().startsWith ("ethiopian tezeta jazz groove")) << appState.getPrompt();

    // The conversation is mirrored to the home folder.
    const auto threads = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                             .getChildFile (".orvane/agent_threads.json");
    ASSERT_TRUE (threads.existsAsFile());
    EXPECT_TRUE (threads.loadFileAsString().contains ("Generate: ethiopian tezeta jazz groove"));

    // Length words typed into the composer set the song's length.
    const int tempo = appState.getBpm() > 0 ? appState.getBpm() : 120;
    const int expected = barsForSeconds (120.0, tempo, 4, 4);
    ASSERT_TRUE (typeIntoComposer ("chill lofi, make it 2 minutes long")) << panel().getComposerText();
    testsupport::UserInput::click (panel().getGenerateButton());
    EXPECT_TRUE (runUntil ([&] { return appState.getBars() == expected; })) << appState.getBars();
    EXPECT_EQ ((int) panel().getDurationControls().getSlider().getValue(), expected);
    // The request carries the two minutes in seconds as they were asked for, beside the length in
    // bars.
    EXPECT_EQ ((double) panel().getOptions().buildGenerationOptions()["duration_seconds"], 120.0);
    ASSERT_TRUE (waitForSong()) << backend.getLog();

    ASSERT_TRUE (typeIntoComposer ("a 16-bar loop")) << panel().getComposerText();
    testsupport::UserInput::click (panel().getGenerateButton());
    // A length given in bars is taken as it stands, whatever the tempo.
    EXPECT_TRUE (runUntil ([&] { return appState.getBars() == 16; })) << appState.getBars();
    panel().getChatCards().getViewport().setViewPosition (0, 0);
    testsupport::writeSnapshot (*window, "agent_length_words_1100x700");
    // Waits for the last song as well, so that the rig is not closed while a generation is
    // running.
    ASSERT_TRUE (waitForSong()) << backend.getLog();
}
