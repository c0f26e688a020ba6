/*
 * Tests the update flow from manifest to saved installer: the wording and colour of its messages,
 * manual and silent checks, the download with its SHA-256 check, and the hand-over to the file
 * manager. A local process serves the manifest and installer, and can be told to fail or to answer
 * slowly. Workers do the slow part and post results back, so a test starts an operation, runs
 * messages until it is idle, then waits for the text it expects. Outcomes are read from the update
 * card's label, the tab's status line and the panel's update state.
 */
#include "support/FakeOscPeer.h"
#include "support/HarmobackProcess.h"
#include "ui/agentsettings/AgentSettingsDialogWindow.h"
#include "ui/agentsettings/UpdateCard.h"
#include "ui/prompt/PromptPanelTestSupport.h"
#include "ui/prompt/UpdateWorkers.h"
#include "ui/PostedMessages.h"
#include "util/FileManagerLauncher.h"

using testsupport::PromptPanelTest;
using UpdateCard = AgentSettingsContent::ProvidersAuthTab::UpdateCard;

// A leading v or V and surrounding blanks are removed before the title adds its own v, an empty
// version reads "new", and a size of 0 leaves the brackets out. Kilobytes drop the fraction but
// never fall below 1, so 2047 bytes and 10 bytes both give 1 KB. Megabytes are rounded to whole
// numbers and gigabytes keep one decimal: 1536 MiB gives 1.5 GB.
TEST (UpdateTitle, NamesTheVersionAndARoundedSize)
{
    struct Case
    {
        const char* version;
        juce::int64 size;
        const char* title;
    };
    const Case cases[] = {
        { "V2.1.0", 52428800, "Update v2.1.0 available (50 MB)" },
        { "", 0, "Update vnew available" },
        { " v ", 0, "Update vnew available" },
        { "3.0.0", 1536ll << 20, "Update v3.0.0 available (1.5 GB)" },
        { "3.0.0", 10, "Update v3.0.0 available (1 KB)" },
        { "3.0.0", 2047, "Update v3.0.0 available (1 KB)" },
        { "3.0.0", (5ll << 20) / 2, "Update v3.0.0 available (3 MB)" }, // 2.5 MiB: halves round away from zero
        { "3.0.0", 1ll << 30, "Update v3.0.0 available (1.0 GB)" },
    };

    for (const auto& c : cases)
    {
        UpdateManifest manifest;
        manifest.version = c.version;
        manifest.sizeBytes = c.size;
        EXPECT_EQ (formatUpdateTitle (manifest), c.title) << c.version << " " << c.size;
    }
}

TEST (UpdateTitle, TheCardLabelColourFollowsTheText)
{
    // Grey marks work under way, red a refusal and green a good outcome. The second text ends in
    // blanks, which must not change its colour.
    const std::pair<const char*, juce::uint32> cases[] = {
        { "Checking for updates...", 0xffa6a6b2 },
        { "Update operation already in progress...  ", 0xffa6a6b2 },
        { "No verified update is currently available.", 0xfff44336 },
        { "Orvane is up to date.", 0xff4caf50 },
    };

    for (const auto& [text, colour] : cases)
        EXPECT_EQ (UpdateChecks::updateLabelColourFor (text).getARGB(), colour) << text;
}

namespace
{
/** A panel with its settings dialog open, its update client pointed at the stand-in's feed. */
class PromptPanelUpdateTest : public PromptPanelTest
{
protected:
    // Starts the feed and rebuilds the panel around it. Call it before openDialog(), since a
    // dialog opened earlier belonged to the panel that is replaced here.
    void startFeed (juce::StringArray faults = {}, double delaySeconds = 0.0)
    {
        // The feed takes a port of the system's choice and names it.
        juce::StringArray hooks { "--no-fluidsynth", "--update-feed", "2.1.0", "--update-port", "0" };

        for (const auto& f : faults)
            hooks.addArray ({ "--update-fault", f });

        if (delaySeconds > 0.0)
            hooks.addArray ({ "--update-delay", juce::String (delaySeconds) });

        feed = std::make_unique<testsupport::HarmobackProcess> (testsupport::freeUdpPort(), hooks);
        ASSERT_TRUE (feed->start()) << feed->getLog();
        // The port is known only once the process has started, so the manifest address cannot be
        // set any earlier.
        ASSERT_GT (feed->getUpdateFeedPort(), 0) << feed->getLog();
        appState.setUpdateManifestUrl ("http://127.0.0.1:" + juce::String (feed->getUpdateFeedPort()) + "/v1/manifest");
        // The address is already in the settings when the new panel is built, so its update client
        // starts out with it.
        panel.reset();
        makePanel();
        // This belongs to the new panel's client, so it has to follow makePanel(). It keeps the
        // installers inside the test's temporary folder.
        panel->getUpdates().getUpdateClient().setDownloadFolder (temp.getChildFile ("updates"));
    }

    void openDialog()
    {
        // The settings open over the panel's window, as in the application.
        if (! panel->isOnDesktop())
            testsupport::UserInput::showOnDesktop (*panel);

        panel->openAgentSettings (true);
        ASSERT_NE (panel->getAgentSettingsDialog(), nullptr);
    }

    // Looked up afresh on every call, so it follows a rebuilt panel or a reopened dialog. It goes
    // through the dialog pointer, so openDialog() must have succeeded first; the same holds for
    // the three readers below.
    UpdateCard& card() { return panel->getAgentSettingsDialog()->getContent().getProvidersTab()->getUpdateCard(); }
    juce::String label() { return card().getStatusLabel().getText(); }
    juce::uint32 labelColour() { return card().getStatusLabel().findColour (juce::Label::textColourId).getARGB(); }
    juce::String statusLine() { return panel->getAgentSettingsDialog()->getContent().getProvidersTab()->getStatusLine().getText(); }

    // Tells that the operation has ended, not how. Tests that need the outcome go on to wait for
    // its text or for the update to be available.
    bool waitUntilIdle() { return testsupport::runUntil ([this] { return ! panel->getUpdates().isUpdateInProgress(); }, 30000); }

    // Members of a derived class are destroyed before those of its base, so at the end of a test
    // the feed goes before the panel does.
    std::unique_ptr<testsupport::HarmobackProcess> feed;
};
} // namespace

TEST_F (PromptPanelUpdateTest, InstallBeforeAnyCheckIsRefusedInRed)
{
    openDialog();
    EXPECT_EQ (label(), "Orvane v1.0.0 - updates not checked yet");
    EXPECT_FALSE (card().getInstallButton().isEnabled());

    // Calling this directly passes by the disabled button, which shows that the refusal does not
    // depend on the button alone.
    panel->getUpdates().installUpdate();
    EXPECT_EQ (label(), "No verified update is currently available.");
    EXPECT_EQ (labelColour(), 0xfff44336u);
    EXPECT_FALSE (panel->getUpdates().isUpdateInProgress()) << "nothing was started";

    // The card's own button does nothing while it is disabled.
    card().installUpdateClicked();
    EXPECT_NE (statusLine(), "Downloading and verifying Orvane update...");
}

TEST_F (PromptPanelUpdateTest, ACheckFindsTheReleaseAndTheInstallHandsOverTheVerifiedFile)
{
    startFeed();
    openDialog();
    // The file manager runs on a worker, so what it was asked is handed over under a lock.
    juce::CriticalSection revealLock;
    juce::StringArray revealedByWorker;
    // Stands in for the real file manager while in scope. It is declared after the lock and the
    // list it refers to, so it is removed before they are destroyed.
    util::ScopedFileManagerRunner runner ([&] (const juce::StringArray& args)
                                          {
                                              const juce::ScopedLock sl (revealLock);
                                              revealedByWorker.add (args.joinIntoString (" "));
                                              return true;
                                          });
    juce::StringArray revealed;
    // Copies the worker's list under the lock and reports whether it holds anything yet. The
    // checks at the end then read the copy without needing the lock.
    const auto takeRevealed = [&]
    {
        const juce::ScopedLock sl (revealLock);
        revealed = revealedByWorker;
        return ! revealed.isEmpty();
    };

    click (card().getCheckButton());
    // A fast loopback check may already be over by now.
    EXPECT_TRUE (statusLine() == "Checking for Orvane updates..." || ! panel->getUpdates().isUpdateInProgress()) << statusLine();
    ASSERT_TRUE (waitUntilIdle());
    ASSERT_TRUE (testsupport::runUntil ([this] { return panel->getUpdates().isUpdateAvailable(); })) << statusLine();
    EXPECT_EQ (label(), "Update v2.1.0 available (195 KB)");
    EXPECT_EQ (labelColour(), UpdateCard::availableColour);
    EXPECT_EQ (statusLine(), "Update v2.1.0 available (195 KB). Click Install Update to download and verify SHA-256.");
    EXPECT_TRUE (card().getInstallButton().isEnabled());
    EXPECT_EQ (card().getInstallButton().getTooltip(), "Download, verify SHA-256, and install Orvane v2.1.0");

    click (card().getInstallButton());
    EXPECT_TRUE (label() == "Downloading & verifying update..." || ! panel->getUpdates().isUpdateInProgress()) << label();
    ASSERT_TRUE (waitUntilIdle());
    ASSERT_TRUE (testsupport::runUntil ([this] { return label().startsWith ("Verified SHA-256!"); })) << statusLine();

    const auto installer = temp.getChildFile ("updates/OrvaneSetup-v2.1.0");
    EXPECT_EQ (label(), "Verified SHA-256! Installer saved: " + installer.getFullPathName());
    EXPECT_EQ (statusLine(), label()) << "the status line no longer says the download is under way";
    EXPECT_EQ (labelColour(), 0xff4caf50u);
    EXPECT_TRUE (installer.existsAsFile());
    ASSERT_TRUE (testsupport::runUntil (takeRevealed));
    EXPECT_TRUE (revealed.joinIntoString ("\n").contains (installer.getFileName())) << revealed.joinIntoString ("\n");
    // The installer's name followed by a switch would be a command line that launches it, whereas
    // showing the file needs just its path.
    EXPECT_FALSE (revealed.joinIntoString ("\n").contains ("OrvaneSetup-v2.1.0 /SP-")) << "the installer itself is never run";
}

TEST_F (PromptPanelUpdateTest, OneOperationAtATimeAndFailuresAreReported)
{
    // The delayed answer keeps the first check running while the second and the silent one are
    // tried.
    startFeed ({}, 2.0);
    openDialog();
    panel->getUpdates().checkForUpdates();
    EXPECT_EQ (label(), "Checking for updates...");
    EXPECT_EQ (labelColour(), 0xffa6a6b2u);

    panel->getUpdates().checkForUpdates();
    EXPECT_EQ (label(), "Update operation already in progress...");
    panel->getUpdates().startSilentUpdateCheck();
    EXPECT_EQ (label(), "Update operation already in progress...") << "the silent check starts nothing either";
    ASSERT_TRUE (waitUntilIdle());
    // The refused calls must not disturb the check already under way: it still ends with an update
    // found.
    ASSERT_TRUE (panel->getUpdates().isUpdateAvailable());

    panel->getUpdates().installUpdate();
    panel->getUpdates().installUpdate();
    EXPECT_EQ (label(), "Update operation already in progress...");
    ASSERT_TRUE (waitUntilIdle());
    ASSERT_TRUE (testsupport::runUntil ([this] { return label().startsWith ("Verified SHA-256!"); })) << statusLine();
}

TEST_F (PromptPanelUpdateTest, AManualCheckThatFailsForgetsTheUpdateButADownloadThatFailsKeepsIt)
{
    // The manifest stays valid here and the installer's content is what fails, so the check
    // succeeds and the error comes from the digest comparison after the download.
    startFeed ({ "corrupt" });
    openDialog();
    util::ScopedFileManagerRunner runner ([] (const juce::StringArray&) { return true; });
    panel->getUpdates().checkForUpdates();
    ASSERT_TRUE (waitUntilIdle());
    ASSERT_TRUE (testsupport::runUntil ([this] { return panel->getUpdates().isUpdateAvailable(); }));

    panel->getUpdates().installUpdate();
    ASSERT_TRUE (waitUntilIdle());
    ASSERT_TRUE (testsupport::runUntil ([this] { return statusLine().startsWith ("Update download/verification failed: "); }));
    EXPECT_TRUE (statusLine().contains ("Installer SHA-256 checksum mismatch")) << statusLine();
    EXPECT_EQ (label(), statusLine()) << "the Install Update row no longer says the download is under way";
    EXPECT_EQ (labelColour(), 0xfff44336u);
    EXPECT_TRUE (panel->getUpdates().isUpdateAvailable()) << "the user can try again";
    // A download that fails its digest check must leave no file behind in the folder.
    EXPECT_TRUE (temp.getChildFile ("updates").findChildFiles (juce::File::findFiles, false).isEmpty());

    // The feed goes away: the manual check reports it and forgets the update.
    feed->kill();
    panel->getUpdates().checkForUpdates();
    ASSERT_TRUE (waitUntilIdle());
    ASSERT_TRUE (testsupport::runUntil ([this] { return statusLine().startsWith ("Update check failed: "); }));
    EXPECT_EQ (statusLine(), "Update check failed: Unable to connect to Orvane Update Server.");
    EXPECT_EQ (label(), "Update check unavailable (offline)");
    EXPECT_FALSE (panel->getUpdates().isUpdateAvailable());
    EXPECT_FALSE (card().getInstallButton().isEnabled());
}

TEST_F (PromptPanelUpdateTest, AFailedCheckNamesItsReasonAndOfflineOnlyWhenTheServerIsNotThere)
{
    // The server does answer, so the label must give the HTTP status as the reason and not say
    // offline.
    startFeed ({ "http-500" });
    openDialog();
    panel->getUpdates().checkForUpdates();
    ASSERT_TRUE (waitUntilIdle());
    ASSERT_TRUE (testsupport::runUntil ([this] { return statusLine().startsWith ("Update check failed: "); }));
    EXPECT_EQ (label(), "Update check unavailable (Update manifest server returned HTTP 500)");

    panel->getUpdates().startSilentUpdateCheck();
    ASSERT_TRUE (waitUntilIdle());
    // The label still holds the manual check's text at first. That text says "unavailable", so
    // this wait cannot be satisfied before the silent check has written its own.
    ASSERT_TRUE (testsupport::runUntil ([this] { return label().contains ("update check failed"); })) << label();
    EXPECT_EQ (label(), "Orvane v1.0.0 - update check failed (Update manifest server returned HTTP 500)");
}

TEST_F (PromptPanelUpdateTest, AnInstallerStillDownloadingIsRemovedWhenTheApplicationQuits)
{
    // The installer arrives slowly enough for its unfinished file to be seen in the folder while
    // the label still says downloading.
    startFeed ({ "installer-trickle" });
    openDialog();
    panel->getUpdates().checkForUpdates();
    ASSERT_TRUE (waitUntilIdle());
    ASSERT_TRUE (testsupport::runUntil ([this] { return panel->getUpdates().isUpdateAvailable(); }));

    panel->getUpdates().installUpdate();
    const auto folder = temp.getChildFile ("updates");
    const auto partial = [&folder] { return folder.findChildFiles (juce::File::findFiles, false); };
    ASSERT_TRUE (testsupport::runUntil ([&] { return ! partial().isEmpty(); }, 10000)) << statusLine();
    EXPECT_EQ (label(), "Downloading & verifying update...");

    // Removes the file while the worker is still busy with it. Killing the feed then ends the
    // transfer, and the second look at the folder shows that the worker did not bring the file
    // back as it finished.
    UpdateClient::removeUnfinishedDownloads();
    EXPECT_TRUE (partial().isEmpty());
    feed->kill();
    ASSERT_TRUE (waitUntilIdle());
    EXPECT_TRUE (partial().isEmpty());
}

TEST_F (PromptPanelUpdateTest, AFileIsHandedOverOnlyWhenItsSizeAndDigestStillMatch)
{
    juce::StringArray revealed;
    util::ScopedFileManagerRunner runner ([&revealed] (const juce::StringArray& args)
                                          {
                                              revealed.add (args.joinIntoString (" "));
                                              return true;
                                          });
    openDialog();
    const juce::String digestOfTest ("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08");

    struct Case
    {
        const char* name;
        const char* content;
        juce::int64 manifestSize;
        const char* verifiedDigest;
        const char* statusLine;
    };
    // In the first case "changed" really has 7 bytes, so the size agrees and it takes a new digest
    // of the file to notice. The second has no size to compare and gets its own message. In the
    // third, 5 bytes stand against a manifest size of 4. In the last, file and size are right, but
    // the digest reported by the download differs from the manifest's in its final character.
    const Case cases[] = {
        { "changed after verification", "changed", 7, "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08",
          "Update download/verification failed: Installer changed after verification." },
        { "the manifest gave no size", "test", 0, "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08",
          "Update download/verification failed: The update manifest gives no installer size to check." },
        { "the size changed", "test!", 4, "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08",
          "Update download/verification failed: Installer changed after verification." },
        { "a digest other than the manifest's", "test", 4, "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a09",
          "Update download/verification failed: Installer changed after verification." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        UpdateCheckResult check;
        check.succeeded = check.updateAvailable = true;
        check.manifest.version = "2.1.0";
        check.manifest.sizeBytes = c.manifestSize;
        check.manifest.sha256 = digestOfTest;
        // Puts the manifest in place without a network. It must come before
        // applyInstallerResult(), which compares the file with the update found last.
        panel->getUpdates().applySilentUpdateCheckResult (check);

        const auto file = temp.getChildFile ("OrvaneSetup-v2.1.0");
        // Without a byte order mark or line ending conversion, the file holds exactly the bytes of
        // the text, so its size can be compared with the manifest's.
        ASSERT_TRUE (file.replaceWithText (c.content, false, false, nullptr));
        InstallerDownloadResult result;
        result.succeeded = true;
        result.installerFile = file;
        result.computedSha256 = c.verifiedDigest;
        panel->getUpdates().applyInstallerResult (result);
        EXPECT_EQ (statusLine(), c.statusLine);
        EXPECT_FALSE (file.existsAsFile()) << "nothing is left to be run";
    }

    // A result that claims success but names a file that does not exist is reported as a failed
    // download.
    InstallerDownloadResult gone;
    gone.succeeded = true;
    gone.installerFile = temp.getChildFile ("gone");
    panel->getUpdates().applyInstallerResult (gone);
    EXPECT_EQ (statusLine(), "Update download/verification failed: Installer download or SHA-256 verification failed.");
    // Runs what is still queued, so that a hand-over posted by one of the refused results would
    // show up in the list.
    ASSERT_TRUE (testsupport::runMessagesPostedSoFar());
    EXPECT_TRUE (revealed.isEmpty());
}

TEST_F (PromptPanelUpdateTest, AResultForAPanelThatIsGoneIsDropped)
{
    startFeed ({}, 1.0);
    panel->getUpdates().checkForUpdates();
    EXPECT_TRUE (panel->getUpdates().isUpdateInProgress());
    // The delayed answer ensures that the check is still running when its panel is destroyed.
    panel.reset();
    // The worker finishes and posts its result to a panel that no longer exists.
    ASSERT_TRUE (testsupport::runUntil ([] { return updateWorkersRunning() == 0; }));
    ASSERT_TRUE (testsupport::runMessagesPostedSoFar());
    makePanel();
    // The new panel shares the application state with the old one, yet must not inherit the
    // running check or its result.
    EXPECT_FALSE (panel->getUpdates().isUpdateInProgress());
    EXPECT_FALSE (panel->getUpdates().isUpdateAvailable());
}

TEST_F (PromptPanelUpdateTest, TheSilentCheckShowsNoErrorAndTheDialogOpensOnItsOutcome)
{
    // No feed is started for this address, so the check fails for want of a server. The failure
    // may show on the card's label, but the tab's status line must stay as it was.
    appState.setUpdateManifestUrl ("http://127.0.0.1:1/v1/manifest");
    panel.reset();
    makePanel();
    openDialog();
    const auto before = statusLine();
    panel->getUpdates().startSilentUpdateCheck();
    ASSERT_TRUE (waitUntilIdle());
    ASSERT_TRUE (testsupport::runMessagesPostedSoFar());
    EXPECT_EQ (statusLine(), before);
    EXPECT_EQ (label(), "Orvane v1.0.0 - update check failed (offline)");

    startFeed();
    panel->getUpdates().startSilentUpdateCheck();
    ASSERT_TRUE (waitUntilIdle());
    ASSERT_TRUE (testsupport::runUntil ([this] { return panel->getUpdates().isUpdateAvailable(); }));
    // The rebuilt panel has no dialog yet, so the outcome is read from the update state, which the
    // dialog opened next must pick up.
    EXPECT_EQ (panel->getUpdates().getUpdateStatusText(), "Update v2.1.0 available (195 KB)");

    // Opened afterwards, the dialog shows what the check found.
    openDialog();
    EXPECT_EQ (label(), "Update v2.1.0 available (195 KB)");
    EXPECT_TRUE (card().getInstallButton().isEnabled());
}
