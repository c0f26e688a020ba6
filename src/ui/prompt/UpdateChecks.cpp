/*
 * Runs update checks and installer downloads on detached threads and brings their results back to
 * the message thread. An operation first claims updateInProgress through beginOperation(), hands
 * copies of what it needs to runDetached(), and ends in one of the apply methods, which frees the
 * flag. A check's answer is stored whether or not a settings dialog is open, so
 * wireUpdateCallbacks() can show it in the next one. A downloaded installer is hashed again and
 * then shown in the file manager.
 */
#include "ui/prompt/UpdateChecks.h"
#include "ui/prompt/UpdateWorkers.h"

#include "ui/agentsettings/AgentSettingsContent.h"
#include "util/FileManagerLauncher.h"
#include "util/ThreadChecks.h"

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
const juce::String upToDateText = juce::String ("Orvane v") + UpdateClient::installedVersion + " - Up to date";
// Also the mark by which updateLabelColourFor() knows a failed download, so such a text has to
// start with it to be shown red.
const juce::String downloadFailedLead ("Update download/verification failed: ");

/** "offline" only when the update server could not be reached; otherwise what went wrong. */
juce::String checkFailureReason (const UpdateCheckResult& result)
{
    auto reason = result.error.trim();

    // The reason goes inside brackets in a longer line, so "Timed out.." becomes "Timed out"; a
    // reason of dots alone ends up empty and reads "offline".
    while (reason.endsWithChar ('.'))
        reason = reason.dropLastCharacters (1);

    return result.unreachable || reason.isEmpty() ? juce::String ("offline") : reason;
}

juce::String checkFailedText (const UpdateCheckResult& result)
{
    return juce::String ("Orvane v") + UpdateClient::installedVersion + " - update check failed ("
           + checkFailureReason (result) + ")";
}
const juce::String noUpdateText ("No verified update is currently available.");
const juce::String busyText ("Update operation already in progress...");

std::atomic<int> workersRunning { 0 };

// Runs `work` on a new thread and calls `deliver` with its result on the message thread. `work`
// must hold copies, since the owner may be destroyed while it runs; the weak reference is asked
// for the owner inside the posted message.
template <typename Result>
void runDetached (juce::WeakReference<UpdateChecks> owner, std::function<Result()> work,
                  void (UpdateChecks::*deliver) (const Result&))
{
    // Counted before it runs, so a worker just started is not missed.
    ++workersRunning;

    try
    {
        std::thread ([owner, work = std::move (work), deliver]
                     {
                         // Declared first so that it is destroyed last: the count drops after the
                         // result has been posted, and on the early return too.
                         const juce::ScopeGuard ended { [] { --workersRunning; } };
                         auto result = work();

                         // With no message manager left, as at shutdown, there is no loop to post
                         // to and the result is dropped.
                         if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
                             return;

                         juce::MessageManager::callAsync ([owner, result = std::move (result), deliver]
                                                          {
                                                              if (auto* p = owner.get())
                                                                  (p->*deliver) (result);
                                                          });
                     })
            .detach();
    }
    catch (...)
    {
        // When the thread cannot be started its guard is not created, so the count is taken back
        // here.
        --workersRunning;
        throw;
    }
}
} // namespace

int updateWorkersRunning() noexcept { return workersRunning.load(); }

juce::String formatUpdateTitle (const UpdateManifest& manifest)
{
    auto version = manifest.version.trim();

    if (version.startsWithChar ('v') || version.startsWithChar ('V'))
        version = version.substring (1).trim();

    if (version.isEmpty())
        version = "new";

    auto title = "Update v" + version + " available";
    const auto size = manifest.sizeBytes;

    if (size > 0)
    {
        // Binary units: 52428800 bytes reads "50 MB", 1610612736 reads "1.5 GB", and 500 bytes is
        // raised to "1 KB". A size of 0 or less adds nothing to the title.
        constexpr juce::int64 mib = 1 << 20, gib = 1 << 30;

        if (size >= gib)
            title << " (" << juce::String ((double) size / (double) gib, 1) << " GB)";
        else if (size >= mib)
            title << " (" << juce::String ((juce::int64) std::round ((double) size / (double) mib)) << " MB)";
        else
            title << " (" << juce::String (juce::jmax ((juce::int64) 1, size / 1024)) << " KB)";
    }

    return title;
}

juce::Colour UpdateChecks::updateLabelColourFor (const juce::String& text)
{
    // Progress texts are told by their ending alone, so a new one has to end in "..." to be
    // dimmed.
    if (text.trimEnd().endsWith ("..."))
        return juce::Colour (0xffa6a6b2);

    return juce::Colour (text == noUpdateText || text.startsWith (downloadFailedLead) ? 0xfff44336 : 0xff4caf50);
}

void UpdateChecks::showUpdateLabel (const juce::String& text)
{
    if (auto* content = openContent())
        content->showUpdateLabel (text, updateLabelColourFor (text));
}

UpdateChecks::UpdateChecks (const juce::String& manifestUrl, ContentLookup lookup)
    : openContent (std::move (lookup)), updateClient (manifestUrl)
{
}

void UpdateChecks::wireUpdateCallbacks (AgentSettingsContent& content)
{
    // The dialog content may outlive this object, so its buttons hold a weak reference and do
    // nothing once it is gone.
    juce::WeakReference<UpdateChecks> safeThis (this);
    content.onCheckForUpdates = [safeThis]
    {
        if (auto* self = safeThis.get())
            self->checkForUpdates();
    };
    content.onInstallUpdate = [safeThis]
    {
        if (auto* self = safeThis.get())
            self->installUpdate();
    };
    content.setUpdateStatus (updateStatusText, updateAvailable, availableUpdate.version);
}

bool UpdateChecks::beginOperation (bool sayWhenBusy)
{
    bool idle = false;

    // Test and claim are one atomic step. After a true the flag stays set until an apply method
    // clears it, and other operations are turned away until then.
    if (updateInProgress.compare_exchange_strong (idle, true))
        return true;

    if (sayWhenBusy)
        showUpdateLabel (busyText);

    return false;
}

void UpdateChecks::startSilentUpdateCheck()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (! beginOperation (false))
        return;

    // The worker gets its own copy of the client and leaves the member to the message thread.
    const auto client = updateClient;
    runDetached<UpdateCheckResult> (this, [client] { return client.checkForUpdate (UpdateClient::installedVersion); },
                                    &UpdateChecks::applySilentUpdateCheckResult);
}

void UpdateChecks::checkForUpdates()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (! beginOperation (true))
        return;

    showUpdateLabel ("Checking for updates...");
    const auto client = updateClient;
    runDetached<UpdateCheckResult> (this, [client] { return client.checkForUpdate (UpdateClient::installedVersion); },
                                    &UpdateChecks::applyUpdateCheckResult);
}

void UpdateChecks::installUpdate()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Asked before the claim: without an offer the answer is the same whether or not a check is
    // running.
    if (! updateAvailable)
    {
        showUpdateLabel (noUpdateText);
        return;
    }

    if (! beginOperation (true))
        return;

    showUpdateLabel ("Downloading & verifying update...");
    const auto client = updateClient;
    const auto manifest = availableUpdate;
    runDetached<InstallerDownloadResult> (this, [client, manifest] { return client.downloadInstaller (manifest); },
                                          &UpdateChecks::applyInstallerResult);
}

void UpdateChecks::applySilentUpdateCheckResult (const UpdateCheckResult& result)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    updateInProgress.store (false);

    // No error pops up for a check the user did not ask for, but the version line says it failed.
    if (! result.succeeded)
    {
        // A failed check also withdraws an update offered earlier, so installUpdate() refuses
        // until a later check finds one again.
        availableUpdate = {};
        updateAvailable = false;
        updateStatusText = checkFailedText (result);

        if (auto* content = openContent())
            content->setUpdateStatus (updateStatusText, false, {});

        return;
    }

    if (result.updateAvailable)
    {
        availableUpdate = result.manifest;
        updateAvailable = true;
        updateStatusText = formatUpdateTitle (availableUpdate);
    }
    else
    {
        availableUpdate = {};
        updateAvailable = false;
        updateStatusText = upToDateText;
    }

    // Looked up now and not when the check began, as the dialog may have been closed or opened
    // since.
    if (auto* content = openContent())
        content->setUpdateStatus (updateStatusText, updateAvailable,
                                  updateAvailable ? availableUpdate.version : juce::String());
}

void UpdateChecks::applyUpdateCheckResult (const UpdateCheckResult& result)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (! result.succeeded)
    {
        updateInProgress.store (false);
        availableUpdate = {};
        updateAvailable = false;
        updateStatusText = "Update check unavailable (" + checkFailureReason (result) + ")";

        if (auto* content = openContent())
        {
            content->setUpdateStatus (updateStatusText, false, {});
            content->showStatusMessage ("Update check failed: "
                                           + (result.error.isNotEmpty() ? result.error
                                                                        : juce::String ("Unable to reach Orvane update server.")),
                                       true);
        }

        return;
    }

    // Success is stored and shown as for the silent check, which also frees the flag; what follows
    // adds the answer the user is waiting for.
    applySilentUpdateCheckResult (result);

    auto* content = openContent();

    if (content == nullptr)
        return;

    if (updateAvailable)
        content->showStatusMessage (updateStatusText + ". Click Install Update to download and verify SHA-256.", false);
    else
        showUpdateLabel ("Orvane is up to date.");
}

void UpdateChecks::applyInstallerResult (const InstallerDownloadResult& result)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    updateInProgress.store (false);
    auto* content = openContent();

    // The Install Update row says the download ended too, not only the tab's status line.
    const auto failed = [this, content] (const juce::String& reason)
    {
        showUpdateLabel (downloadFailedLead + reason);

        if (content != nullptr)
            content->showStatusMessage (downloadFailedLead + reason, true);
    };

    if (! result.succeeded || result.installerFile == juce::File() || ! result.installerFile.existsAsFile())
    {
        failed (result.error.isNotEmpty() ? result.error
                                          : juce::String ("Installer download or SHA-256 verification failed."));
        return;
    }

    // The file is never run here; it is proven again right before it is handed to the user, by a
    // size the manifest must give as well as by its digest.
    if (availableUpdate.sizeBytes <= 0)
    {
        result.installerFile.deleteFile();
        failed ("The update manifest gives no installer size to check.");
        return;
    }

    // beginOperation() keeps checks out while a download runs, so availableUpdate is still the
    // manifest the worker was given. Its digest is lowered because the comparison below is
    // case-sensitive.
    const auto expected = availableUpdate.sha256.trim().toLowerCase();
    const auto now = hashFileSha256Hex (result.installerFile);

    // Four conditions must hold: the size equals the manifest's, the file could be hashed, the
    // digest is the one in the download result, and it is the manifest's. Failing one deletes the
    // file.
    if (result.installerFile.getSize() != availableUpdate.sizeBytes || now.isEmpty() || now != result.computedSha256
        || now != expected)
    {
        result.installerFile.deleteFile();
        failed ("Installer changed after verification.");
        return;
    }

    util::revealInFileManager (result.installerFile);
    const auto saved = "Verified SHA-256! Installer saved: " + result.installerFile.getFullPathName();
    showUpdateLabel (saved);

    // The tab's status line still says the download is under way.
    if (content != nullptr)
        content->showStatusMessage (saved, false);
}
