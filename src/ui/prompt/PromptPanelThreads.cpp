/*
 * Manages which conversation thread the panel shows, with activeThreadId as the panel's side and
 * the project's agent chat as the stored side. Menu picks arrive asynchronously and lead to the
 * single actions. Creating and deleting a thread both hand over to selectThread, which ends the
 * running turn, restores the thread's provider and mode, rebuilds the cards and saves.
 */
#include "ui/prompt/PromptPanel.h"

#include "project/AgentChatRecords.h"
#include "project/ProjectState.h"
#include "util/ThreadChecks.h"

// The conversation threads behind the "Threads" button: creating, switching, clearing and
// deleting them, and the two vocal entries of the same menu.

void PromptPanel::showThreadsMenu()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const auto threads = appState.getProjectState().getAgentChat().listAgentThreads();

    juce::PopupMenu menu;
    menu.addItem (1, "+ New Thread");
    menu.addItem (2, "Clear Current Thread");
    // Enabled only from two threads up, so the menu does not offer to delete the last one.
    menu.addItem (3, "Delete Current Thread", threads.size() >= 2);
    menu.addSeparator();
    menu.addItem (4, "Vocal Pocket Mode", true, options.isVocalPocketEnabled());
    menu.addItem (5, "Orchestrate Vocal Overdub");
    menu.addSeparator();
    menu.addSectionHeader ("Saved Threads");

    for (size_t i = 0; i < threads.size(); ++i)
    {
        const auto& t = threads[i];
        // Thread entries start at 100 to stay clear of the fixed ids 1 to 5; the third thread gets
        // 102.
        menu.addItem (100 + (int) i, t.title + " (" + juce::String (t.messageCount) + ")", true,
                      t.threadId == activeThreadId);
    }

    // The menu outlives this call, so the callback holds a safe pointer in case the panel is gone
    // by then. It also keeps its own copy of the list, so an id still means the row the user saw
    // if threads change meanwhile. A result of 0 means the menu was dismissed.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&threadsButton),
                        [safeThis = juce::Component::SafePointer<PromptPanel> (this), threads] (int result)
                        {
                            if (safeThis == nullptr || result <= 0)
                                return;

                            if (result >= 100)
                            {
                                if (const auto index = (size_t) (result - 100); index < threads.size())
                                    safeThis->selectThread (threads[index].threadId);

                                return;
                            }

                            safeThis->handleThreadsMenuResult (result);
                        });
}

void PromptPanel::handleThreadsMenuResult (int result)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (result == 1)
        newThread();
    else if (result == 2)
        clearAgentConversation();
    else if (result == 3)
        deleteCurrentThread();
    else if (result == 4)
        setVocalPocketMode (! options.isVocalPocketEnabled());
    else if (result == 5)
        requestVocalOverdub();
    else if (result >= 100)
    {
        // This path reads the list afresh, unlike the menu callback, which settles ids from 100 up
        // with its own copy. The index is checked against the current size, so an id past the end
        // does nothing.
        const auto threads = appState.getProjectState().getAgentChat().listAgentThreads();

        if (const auto index = (size_t) (result - 100); index < threads.size())
            selectThread (threads[index].threadId);
    }
}

juce::String PromptPanel::newThread()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto& project = appState.getProjectState();
    const auto id = project.getAgentChat().createAgentThread ("New Thread", getSelectedProviderId(), (AgentApprovalMode) agencyMode);

    // selectThread returns early for the id already active, so the reuse case below has to refresh
    // the cards and save by itself.
    if (id != activeThreadId)
    {
        selectThread (id);
        return id;
    }

    // The current thread was empty and is reused.
    rebuildThreadCards (id);
    refreshContextButton();
    threadsFile.markChangedAndSave();
    return id;
}

bool PromptPanel::deleteCurrentThread()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto& project = appState.getProjectState();

    // A refused deletion returns before anything else is touched, so the running turn goes on.
    if (! project.getAgentChat().deleteAgentThread (activeThreadId))
        return false;

    abandonAgentTurn();
    const auto next = project.getAgentChat().getActiveAgentThreadId();
    // With the id cleared, selectThread cannot mistake the next thread for the current one; only
    // an empty id still makes it return early.
    activeThreadId.clear();
    selectThread (next);
    return true;
}

void PromptPanel::selectThread (const juce::String& threadId)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (threadId.isEmpty() || threadId == activeThreadId)
        return;

    // The turn is abandoned while activeThreadId still names the thread it was started in.
    abandonAgentTurn();
    auto& project = appState.getProjectState();
    activeThreadId = threadId;
    project.getAgentChat().setActiveAgentThreadId (threadId);

    for (const auto& t : project.getAgentChat().listAgentThreads())
    {
        if (t.threadId != threadId)
            continue;

        // A thread stored without a provider keeps the one the panel has selected.
        if (t.providerId.isNotEmpty())
            selectProvider (t.providerId);

        agencyMode = (int) t.agencyMode;
        // Set without a notification, so restoring a thread does not run the box's change handler
        // as a user's pick would.
        agencyModeBox.setSelectedId (agencyMode, juce::dontSendNotification);
        resized();
        break;
    }

    rebuildThreadCards (threadId);
    options.restoreThreadDurationPreset (threadId);
    refreshContextButton();
    threadsFile.markChangedAndSave();
}

void PromptPanel::setVocalPocketMode (bool enabled)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (enabled == options.isVocalPocketEnabled())
        return;

    options.setVocalPocket (enabled);
    refreshContextButton();
}

void PromptPanel::requestVocalOverdub()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Without a callback set, the menu entry does nothing.
    if (onVocalOverdubRequested)
        onVocalOverdubRequested();
}
