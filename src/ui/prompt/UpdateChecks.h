#pragma once

/*  The update check and the verified installer download behind the agent settings' update card.

    What it owns: the update client, the update last offered, whether one is offered, the status
    text the card shows, and whether an operation runs (one at a time).

    Threads: the message thread, except the check and the download, which run on a detached worker
    over copies; their results come back through the message loop and are dropped once this is
    gone. `updateInProgress` is the one member a worker touches.
*/

#include "backend/UpdateClient.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>

class AgentSettingsContent;

/** "Update v2.1.0 available (50 MB)": the version without a leading "v" ("new" when empty) and the size. */
juce::String formatUpdateTitle (const UpdateManifest& manifest);

class UpdateChecks
{
public:
    /** The open settings dialog's content, or null while none is open. */
    using ContentLookup = std::function<AgentSettingsContent*()>;

    UpdateChecks (const juce::String& manifestUrl, ContentLookup openContent);

    void startSilentUpdateCheck();
    void checkForUpdates();
    void installUpdate();
    void applySilentUpdateCheckResult (const UpdateCheckResult& result);
    void applyUpdateCheckResult (const UpdateCheckResult& result);
    void applyInstallerResult (const InstallerDownloadResult& result);
    /** Gives a newly opened dialog's update card its buttons and the last answer. */
    void wireUpdateCallbacks (AgentSettingsContent& content);

    /** The update card label's colour: dimmed for a step ending in "...", red for no update, else green. */
    static juce::Colour updateLabelColourFor (const juce::String& text);
    const juce::String& getUpdateStatusText() const noexcept { return updateStatusText; }
    bool isUpdateAvailable() const noexcept { return updateAvailable; }
    bool isUpdateInProgress() const noexcept { return updateInProgress.load(); }
    UpdateClient& getUpdateClient() noexcept { return updateClient; }

private:
    void showUpdateLabel (const juce::String& text);
    /** Claims the one operation there may be; false (and, when asked, the card says so) while another runs. */
    bool beginOperation (bool sayWhenBusy);

    ContentLookup openContent;
    UpdateClient updateClient;
    UpdateManifest availableUpdate;
    bool updateAvailable = false;
    // Empty until a check has answered: the card then says the updates were not checked yet.
    juce::String updateStatusText;
    std::atomic<bool> updateInProgress{ false };

    JUCE_DECLARE_WEAK_REFERENCEABLE (UpdateChecks)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateChecks)
};
