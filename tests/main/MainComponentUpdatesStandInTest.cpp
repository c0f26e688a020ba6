#include "backend/JsonRpcClient.h"
#include "main/GenerationSummaryDialog.h"
#include "main/StandInWindow.h"
#include "support/DisplayInput.h"
#include "support/PostedMessages.h"
#include "support/ShownMenus.h"
#include "support/UserInput.h"
#include "ui/agentsettings/AgentSettingsDialogWindow.h"
#include "ui/agentsettings/UpdateCard.h"
#include "ui/prompt/ChatCards.h"
#include "ui/prompt/ChatMessageCard.h"
#include "util/FileManagerLauncher.h"

#include <gtest/gtest.h>

#include <mutex>

using testsupport::runUntil;
using testsupport::UserInput;
using Card = PromptPanel::ChatMessageCard;

namespace
{
/** The whole window on the desktop against the stand-in, which serves an update feed for release
    2.1.0 and starts its genre-pack loop with two pending proposals for trap. Menus and clicks go
    through the display, so it runs on a display of its own; a button that opens a menu is clicked
    with the display's own pointer, which the open menu follows. */
class UpdatesAndHistoryOnItsOwnDisplay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Removed before rig.start(), so nothing started there can pick up threads saved by an
        // earlier run; extra cards would shift the positions proposalCard() counts.
        juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".orvane/agent_threads.json").deleteFile();
        ASSERT_TRUE (rig.start ([this]
                                {
                                    // The feed's port is not known until the backend runs, so the
                                    // manifest address is put together in this callback rather
                                    // than in the rig's arguments.
                                    const auto feedPort = rig.backend.getUpdateFeedPort();
                                    rig.appState.setUpdateManifestUrl ("http://127.0.0.1:" + juce::String (feedPort)
                                                                       + "/v1/manifest");
                                }))
            << rig.backend.getLog();
        ASSERT_GT (rig.backend.getUpdateFeedPort(), 0) << rig.backend.getLog();
        window->setSize (1100, 700);
        UserInput::showOnDesktop (*window);
        output.createDirectory();
        window->getGeneration().getWorkflow().setOutputFolder (output);
        window->getGeneration().getWorkflow().setTaskPollEndpoint (rig.backend.getEndpoint());
        panel().getRpcClient().setEndpoint (rig.backend.getEndpoint());
        // The installer test looks for its download in this same "updates" folder.
        panel().getUpdates().getUpdateClient().setDownloadFolder (rig.temp.getChildFile ("updates"));
        ASSERT_TRUE (runUntil ([&] { return window->isBackendConnected(); })) << rig.backend.getLog();
    }

    // Takes things down from the top: menus, then modal components, then the window they belong
    // to. Messages still queued run last, when the window is already gone.
    void TearDown() override
    {
        testsupport::dismissShownMenus();

        // exitModalState() takes the component out of the modal state at once, so the next pass
        // finds the one beneath it and the loop ends when none is left.
        while (auto* modal = juce::Component::getCurrentlyModalComponent())
            modal->exitModalState (0);

        window.reset();
        testsupport::handlePostedMessages();
    }

    PromptPanel& panel() const { return *window->getPromptPanel(); }

    juce::Button& buttonInWindow (const juce::String& text) const
    {
        auto* button = testsupport::findButtonByText (*window, text);
        EXPECT_NE (button, nullptr) << text;
        EXPECT_TRUE (button != nullptr && button->isShowing()) << text;
        return *button;
    }

    // Finds a proposal card by its zero-based position among proposals, or returns nullptr when
    // there are fewer. The count sits last in the condition, so a card with another role or an
    // empty proposal ID does not advance it. With a plain message followed by proposals A and B,
    // which = 1 passes A (seen goes from 0 to 1) and returns B. Status plays no part, so a decided
    // card keeps its position.
    Card* proposalCard (int which) const
    {
        int seen = 0;

        for (int i = 0; i < panel().getChatCards().size(); ++i)
            if (auto* c = panel().getChatCards().get (i); c->getRole() == 4 && c->getProposal().proposalId.isNotEmpty() && seen++ == which)
                return c;

        return nullptr;
    }

    // The feed takes a port of the system's choice and names it.
    testsupport::StandInWindow rig { { "--no-fluidsynth", "--update-feed", "2.1.0", "--update-port", "0",
                                       "--rsi-proposal", "trap", "--rsi-proposal", "trap" } };
    // A reference to the rig's pointer, not to the window, so it can be bound here while the
    // window is made later. Both this and output read from rig, which therefore has to be declared
    // before them.
    std::unique_ptr<MainComponent>& window = rig.window;
    juce::File output { rig.temp.getChildFile ("output") };
    testsupport::DisplayInput display;
};
} // namespace

TEST_F (UpdatesAndHistoryOnItsOwnDisplay, TheHistoryButtonBringsBackAPromptWithItsTempoAndKey)
{
    auto& history = panel().getPromptHistory();
    // Starts from a history without leftover entries, since the end of the test expects it to be
    // empty after Clear History.
    history.clearNonFavorites();
    history.recordPrompt ("warm lofi keys with vinyl crackle", "lofi", 84, "A minor", {});
    // Recorded after the lofi prompt, so choosing the older entry shows that the tempo and key
    // come from the chosen one and not from the latest.
    history.recordPrompt ("dark trap with 808 slides", "trap", 142, "F minor", {});

    display.click (buttonInWindow ("History"));
    ASSERT_TRUE (testsupport::waitForShownMenu());
    const auto items = testsupport::shownMenuItems();
    EXPECT_TRUE (items.contains ("Recent Prompts")) << items.joinIntoString ("|");
    EXPECT_TRUE (items.contains ("warm lofi keys with vinyl crackle (84 BPM)")) << items.joinIntoString ("|");
    testsupport::writeSnapshotWithMenus (*window, "history_menu_window_1100x700");

    ASSERT_TRUE (testsupport::chooseShownMenuItem ("warm lofi keys with vinyl crackle (84 BPM)"));
    // The menu text carries "(84 BPM)" but the composer must get the bare prompt. Tempo and key
    // are read without a further wait, so they have to be set by the time the prompt appears.
    ASSERT_TRUE (runUntil ([&] { return panel().getComposerEditor().getText() == "warm lofi keys with vinyl crackle"; }));
    EXPECT_EQ (rig.appState.getBpm(), 84);
    EXPECT_EQ (rig.appState.getKey(), "A minor");

    // The click waits until the display has grown the window under the button.
    window->setSize (1920, 1080);
    display.click (buttonInWindow ("History"));
    ASSERT_TRUE (testsupport::waitForShownMenu());
    testsupport::writeSnapshotWithMenus (*window, "history_menu_window_1920x1080");
    ASSERT_TRUE (testsupport::chooseShownMenuItem ("Clear History"));
    ASSERT_TRUE (runUntil ([&] { return history.getStoredEntries().empty(); }));
}

TEST_F (UpdatesAndHistoryOnItsOwnDisplay, TheUpdateCardChecksAndHandsOverAVerifiedInstaller)
{
    // The file manager starts on a thread of its own.
    std::mutex revealedLock;
    juce::StringArray revealed;
    // Copies the first entry under the lock. StringArray gives an empty string for an index out of
    // range, so before the runner is called this returns "" and the wait below simply goes on.
    const auto firstRevealed = [&]
    {
        const std::lock_guard<std::mutex> guard (revealedLock);
        return revealed[0];
    };
    // Records the launch arguments in place of a file manager. It captures the lock and the list
    // by reference, so it is declared after them and goes out of scope first.
    util::ScopedFileManagerRunner runner ([&] (const juce::StringArray& args)
                                          {
                                              const std::lock_guard<std::mutex> guard (revealedLock);
                                              revealed.add (args.joinIntoString (" "));
                                              return true;
                                          });
    UserInput::click (buttonInWindow ("Settings"));
    auto* dialog = panel().getAgentSettingsDialog();
    ASSERT_NE (dialog, nullptr);
    auto& card = dialog->getContent().getProvidersTab()->getUpdateCard();
    ASSERT_TRUE (card.isShowing()) << "the card is at the top of the providers page";
    EXPECT_EQ (card.getStatusLabel().getText(), "Orvane v1.0.0 - updates not checked yet");

    // Install before any check: red refusal from the panel, nothing started.
    panel().getUpdates().installUpdate();
    EXPECT_EQ (card.getStatusLabel().getText(), "No verified update is currently available.");
    EXPECT_EQ (card.getStatusLabel().findColour (juce::Label::textColourId).getARGB(), 0xfff44336u);

    UserInput::click (card.getCheckButton());
    // The enabled Install button is the sign that the check has found an update; the label is only
    // read after that.
    ASSERT_TRUE (runUntil ([&] { return card.getInstallButton().isEnabled(); }, 30000))
        << dialog->getContent().getProvidersTab()->getStatusLine().getText();
    // The size is in units of 1024 bytes: the 200000-byte installer gives 195.3, shown as 195.
    EXPECT_EQ (card.getStatusLabel().getText(), "Update v2.1.0 available (195 KB)");
    testsupport::handlePostedMessages();
    testsupport::writeSnapshot (*dialog, "update_card_available");

    UserInput::click (card.getInstallButton());
    ASSERT_TRUE (runUntil ([&] { return card.getStatusLabel().getText().startsWith ("Verified SHA-256!"); }, 30000))
        << dialog->getContent().getProvidersTab()->getStatusLine().getText();
    const auto installer = rig.temp.getChildFile ("updates/OrvaneSetup-v2.1.0");
    EXPECT_TRUE (installer.existsAsFile());
    EXPECT_EQ (installer.getSize(), 200000);
    EXPECT_EQ (dialog->getContent().getProvidersTab()->getStatusLine().getText(),
               "Verified SHA-256! Installer saved: " + installer.getFullPathName());
    // The saved file and the status line do not prove that the launch has happened, because it
    // comes from another thread; hence a wait of its own.
    ASSERT_TRUE (runUntil ([&] { return firstRevealed().isNotEmpty(); }));
    EXPECT_TRUE (firstRevealed().contains (installer.getFileName())) << firstRevealed();
    testsupport::handlePostedMessages();
    testsupport::writeSnapshot (*dialog, "update_card_verified");
    testsupport::writeSnapshot (*window, "update_window_1100x700");
}

TEST_F (UpdatesAndHistoryOnItsOwnDisplay, AGenerationListsTheLoopsProposalsAndADecisionKeepsItsCard)
{
    panel().getComposerEditor().setText ("dark trap 140 BPM", juce::sendNotification);
    UserInput::click (panel().getGenerateButton());
    // Position 1 is the second proposal, so once it exists both cards can be fetched. The long
    // limit covers a whole generation as well as the listing.
    ASSERT_TRUE (runUntil ([&] { return proposalCard (1) != nullptr; }, 90000)) << rig.backend.getLog();

    // The summary dialog may have opened when the generation finished; it is hidden so that it
    // does not cover the cards in the clicks and snapshots.
    if (auto* summary = window->getGeneration().getSummaryDialog())
        summary->setVisible (false);

    auto* first = proposalCard (0);
    auto* second = proposalCard (1);
    EXPECT_TRUE (first->getHeaderText().startsWith ("GenrePack Proposal: ")) << first->getHeaderText();
    auto buttons = first->getActionButtons();
    ASSERT_EQ (buttons.size(), 3);
    EXPECT_EQ (buttons[0]->getButtonText(), "Approve & Promote");

    panel().getChatCards().layout (false, first);
    testsupport::handlePostedMessages();
    testsupport::writeSnapshot (*window, "proposal_cards_1100x700");

    UserInput::click (*buttons[0]);
    EXPECT_EQ (first->getProposal().status, "approved") << "the card shows the decision at once";
    ASSERT_TRUE (runUntil ([&] { return panel().getStatusDetail() == "Promoted trap"; })) << panel().getStatusDetail();

    // The window listed the genre's other pending proposal again (a call sent with the click, its
    // answer handled once in); the decided card stays decided.
    ASSERT_TRUE (JsonRpcClient::waitForCallsInFlight (30000));
    // Has to follow the wait above: the calls finish first, and then the messages they posted are
    // run, which is where a repeated listing would reach the cards.
    ASSERT_TRUE (testsupport::handlePostedMessages());
    // Compares pointers, so a card that was replaced by an equal one would fail here too.
    EXPECT_EQ (proposalCard (0), first);
    EXPECT_EQ (first->getProposal().status, "approved");
    EXPECT_EQ (second->getProposal().status, "pending");
    // Two proposals fill positions 0 and 1. A repeated listing that added a card instead of
    // updating one would turn up at position 2.
    EXPECT_EQ (proposalCard (2), nullptr) << "a listed proposal updates its card";

    // Rejecting the second: the backend has it, and the status line says so.
    UserInput::click (*second->getActionButtons()[1]);
    // Button 0 approved the first card and button 1 rejects this one; the status detail names the
    // genre, not the proposal.
    ASSERT_TRUE (runUntil ([&] { return panel().getStatusDetail() == "Rejected proposal for trap"; }))
        << panel().getStatusDetail();

    window->setSize (1920, 1080);
    panel().getChatCards().layout (false, second);
    testsupport::handlePostedMessages();
    testsupport::writeSnapshot (*window, "proposal_cards_1920x1080");
}
