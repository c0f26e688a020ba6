#include "project/AgentChatRecords.h"
#include "project/ProjectState.h"
#include "support/ShownMenus.h"
#include "support/UserInput.h"
#include "ui/prompt/ChatCards.h"
#include "ui/prompt/PromptPanelTestSupport.h"

using testsupport::PromptPanelTest;

namespace
{
juce::StringArray threadTitles (Project::ProjectState& project)
{
    juce::StringArray titles;

    for (const auto& t : project.getAgentChat().listAgentThreads())
        titles.add (t.title + " (" + juce::String (t.messageCount) + ")");

    return titles;
}

/** The menu is a window of its own, which tests sharing the display could cover or dismiss. */
class ThreadsMenuOnItsOwnDisplay : public PromptPanelTest
{
};
} // namespace

TEST_F (ThreadsMenuOnItsOwnDisplay, TheThreadsMenuListsTheThreadsAndAChoiceSwitchesToOne)
{
    auto& project = appState.getProjectState();
    panel->addUserMessageCard ("first thread's message", true);
    const auto first = panel->getActiveThreadId();

    testsupport::UserInput::showOnDesktop (*panel);
    testsupport::UserInput::click (panel->getThreadsButton());
    ASSERT_TRUE (testsupport::waitForShownMenu());
    const auto items = testsupport::shownMenuItems();
    ASSERT_GE (items.size(), 7);
    EXPECT_EQ (items[0], "+ New Thread");
    EXPECT_EQ (items[1], "Clear Current Thread");
    EXPECT_EQ (items[2], "Delete Current Thread");
    EXPECT_EQ (items[3], "Vocal Pocket Mode");
    EXPECT_EQ (items[4], "Orchestrate Vocal Overdub");
    EXPECT_TRUE (items.contains ("Saved Threads"));
    EXPECT_EQ (items[items.size() - 1], threadTitles (project)[0]);
    ASSERT_TRUE (testsupport::chooseShownMenuItem ("+ New Thread"));
    ASSERT_TRUE (testsupport::runUntil ([&] { return panel->getActiveThreadId() != first; }));

    const auto second = panel->getActiveThreadId();
    EXPECT_EQ (threadTitles (project)[1], "New Thread (0)");
    ASSERT_EQ (panel->getChatCards().size(), 1);
    EXPECT_EQ (panel->getChatCards().get (0)->getRole(), 3) << "a new thread starts with the starter card";
    EXPECT_TRUE (threadsFile().loadFileAsString().contains (second));

    // Back to the first from the saved list: its messages come back.
    testsupport::UserInput::click (panel->getThreadsButton());
    ASSERT_TRUE (testsupport::waitForShownMenu());
    testsupport::writeSnapshotWithMenus (*panel, "prompt_panel_threads_menu");
    ASSERT_TRUE (testsupport::chooseShownMenuItem (threadTitles (project)[0]));
    ASSERT_TRUE (testsupport::runUntil ([&] { return panel->getActiveThreadId() == first; }));
    EXPECT_EQ (project.getAgentChat().getStoredActiveAgentThreadId(), first);
    EXPECT_EQ (panel->getChatCards().getLast()->getBodyText(), "first thread's message");
}

TEST_F (PromptPanelTest, NewDeleteAndTheVocalEntriesOfTheThreadsMenu)
{
    auto& project = appState.getProjectState();
    const auto start = panel->getActiveThreadId();
    const int threadsAtStart = (int) project.getAgentChat().listAgentThreads().size();

    // An empty current thread is reused, taking the current mode.
    panel->setAgencyMode (3, false);
    EXPECT_EQ (panel->newThread(), start);
    EXPECT_EQ ((int) project.getAgentChat().listAgentThreads().size(), threadsAtStart);
    EXPECT_EQ (project.getAgentChat().listAgentThreads()[0].agencyMode, AgentApprovalMode::Auto);
    EXPECT_FALSE (panel->deleteCurrentThread()) << "the only thread stays";

    // With a message it is kept, and a new one is made; going back picks the thread's own mode.
    panel->addUserMessageCard ("hello", true);
    panel->setAgencyMode (1, false);
    const auto second = panel->newThread();
    EXPECT_NE (second, start);
    EXPECT_EQ (panel->getAgencyMode(), 1);
    panel->selectThread (start);
    EXPECT_EQ (panel->getAgencyMode(), 3);

    // From a thread with messages, "+ New Thread" goes to the empty one instead of making a third.
    EXPECT_EQ (panel->newThread(), second);
    EXPECT_EQ ((int) project.getAgentChat().listAgentThreads().size(), threadsAtStart + 1);

    // Deleting the current thread shows the one that is left.
    ASSERT_TRUE (panel->deleteCurrentThread());
    EXPECT_EQ (panel->getActiveThreadId(), start);
    EXPECT_EQ (panel->getChatCards().getLast()->getBodyText(), "hello");

    // Choosing the current thread changes and saves nothing.
    const auto savedBefore = threadsFile().loadFileAsString();
    panel->selectThread (start);
    EXPECT_EQ (threadsFile().loadFileAsString(), savedBefore);

    // Vocal pocket toggles without saving; the overdub entry needs its callback.
    panel->handleThreadsMenuResult (4);
    EXPECT_TRUE (panel->getOptions().isVocalPocketEnabled());
    panel->handleThreadsMenuResult (4);
    EXPECT_FALSE (panel->getOptions().isVocalPocketEnabled());
    EXPECT_EQ (threadsFile().loadFileAsString(), savedBefore);
    panel->handleThreadsMenuResult (5);
    int overdubs = 0;
    panel->onVocalOverdubRequested = [&overdubs] { ++overdubs; };
    panel->handleThreadsMenuResult (5);
    EXPECT_EQ (overdubs, 1);

    // "Clear Current Thread" empties it and shows the starter.
    panel->handleThreadsMenuResult (2);
    EXPECT_TRUE (project.getAgentChat().getAgentMessages (start).empty());
    EXPECT_EQ (panel->getChatCards().get (0)->getRole(), 3);
}
