/*
 * Drives InstrumentCatalogueLoader against a recording fake and checks that start-up leaves the
 * slow folder work to a thread. loadOnce makes its first calls and returns; the thread then walks
 * changed or newly adopted packs and fills the expansion index, and the results are merged, saved
 * and shown on the message thread. Tests therefore run the message loop until isScanRunning is
 * false before they read the outcome. The fake checks the thread inside its two key callbacks, and
 * the flags shared between the threads are atomic.
 */
#include "main/instruments/InstrumentCatalogueLoader.h"
#include "support/TestFiles.h"
#include "support/PostedMessages.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using testsupport::runUntil;

namespace
{
/** Records what the start-up asks for, on the message thread; the expansion scan can be held. */
struct FakeServices : InstrumentCatalogueLoader::Services
{
    juce::String loadCatalogue() override { calls.add ("load"); return loadProblem; }
    juce::String loadKnownPlugins() override
    {
        calls.add ("plugins");
        return {};
    }
    void syncPluginInstrumentsToCatalogue() override { calls.add ("sync"); }
    std::vector<hxv::InstrumentCatalogSource> getSources() override { return sources; }
    int applyPackScan (const juce::File& root, const juce::String& pack, bool copied, hxv::FolderFingerprint,
                       std::vector<hxv::InstrumentCatalogItem> items) override
    {
        // The call list and the catalogue have no lock, so merging is allowed only here.
        EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
        // Writes folder, pack name, an optional "copied" and the item count, as in "apply Touched
        // Touched Pack copied 2".
        calls.add ("apply " + root.getFileName() + " " + pack + (copied ? " copied " : " ") + juce::String ((int) items.size()));
        return (int) items.size();
    }
    void saveCatalogue() override { calls.add ("save"); }
    int scanExpansionsFolder (const juce::File& f) override
    {
        // Walking a folder on the message thread would freeze the window.
        EXPECT_FALSE (juce::MessageManager::getInstance()->isThisTheMessageThread());
        scanned.add (f.getFileName());
        // Raised after the name is stored and before the hold, so a test that sees it has caught
        // the scan at work.
        entered.store (true);

        // Nothing but clearing holdScan ends this loop, so a loader cannot finish its join while a
        // test keeps the flag set.
        while (holdScan.load())
            juce::Thread::sleep (1);

        presets += presetsPerFolder;
        return presetsPerFolder;
    }
    int countExpansionPresets() override { return presets.load(); }
    void refreshInstrumentChoices() override { ++refreshes; }
    juce::StringArray getLastInstrumentFolders() override { return lastFolders; }
    juce::File getExecutableFolder() override { return executableFolder; }
    juce::String getStatusText() override { return status; }
    void setStatusText (const juce::String& text) override { status = text; }

    juce::String loadProblem, status;
    juce::StringArray calls, lastFolders;
    juce::StringArray scanned; // written by the scan thread, read after it was joined
    std::vector<hxv::InstrumentCatalogSource> sources;
    juce::File executableFolder;
    int presetsPerFolder = 0;
    std::atomic<int> presets { 0 }, refreshes { 0 };
    std::atomic<bool> holdScan { false }, entered { false };
};

/** A source record of the folder as it is on disk now, so that it counts as unchanged. */
hxv::InstrumentCatalogSource sourceFor (const juce::File& folder, const juce::String& pack)
{
    // Taken when called, so files written later make the record differ from the disk.
    const auto print = hxv::computeFolderFingerprint (folder);
    return { folder.getFullPathName(), pack, false, print.newestModificationNs, print.fileCount };
}
} // namespace

TEST (InstrumentCatalogueLoader, AFirstStartAdoptsTheFirstExpansionsFolderInTheBackground)
{
    testsupport::TempFolder temp;
    const auto executable = temp.getChildFile ("a/b/c/d/bin");
    ASSERT_TRUE (executable.createDirectory());
    ASSERT_TRUE (temp.getChildFile ("expansions").createDirectory());   // five levels up: found second
    // Two instrument files, one of them in a subfolder, which give the 2 in the expected "apply a
    // a 2".
    ASSERT_TRUE (testsupport::writeFiles (temp.getChildFile ("a"), { "Keys/Rhodes.sfz", "Kick.wav" }));

    FakeServices services;
    services.executableFolder = executable;
    services.lastFolders = { "", "/no/such/folder", temp.getChildFile ("a").getFullPathName() };
    services.presetsPerFolder = 12;
    // Holds the thread in the expansion scan, so the checks after loadOnce meet it at a known
    // point.
    services.holdScan = true;
    InstrumentCatalogueLoader loader (services);

    // The call returns while the folder is still being walked.
    EXPECT_EQ (loader.loadOnce(), "");
    EXPECT_TRUE (loader.isScanRunning());
    // There is no "apply" yet: what the thread has found must wait for the merge.
    EXPECT_EQ (services.calls.joinIntoString (","), "load,plugins,sync");
    EXPECT_EQ (services.refreshes.load(), 1);

    services.holdScan = false;
    // The merge needs the message loop, which runUntil keeps going. Once the scan counts as ended,
    // the merge, the save and the second refresh are done too.
    ASSERT_TRUE (runUntil ([&] { return ! loader.isScanRunning(); }, 20000));
    EXPECT_EQ (services.scanned, juce::StringArray ("a"));   // the instrument path came first
    // The second "a" is the pack name, which an adopted folder takes from its own name.
    EXPECT_EQ (services.calls.joinIntoString (","), "load,plugins,sync,apply a a 2,save");
    // The count reaches the user through the status line, since loadOnce had returned before it
    // was known.
    EXPECT_EQ (services.status, "Loaded 12 expansion instruments");
    EXPECT_EQ (services.refreshes.load(), 2);

    EXPECT_EQ (loader.loadOnce(), "");                        // once only
    EXPECT_FALSE (loader.isScanRunning());

    const auto candidates = loader.firstStartCandidates();
    ASSERT_EQ (candidates.size(), 3);
    EXPECT_EQ (candidates[1], temp.getChildFile ("a/expansions"));
    EXPECT_EQ (candidates[2], temp.getChildFile ("expansions"));
}

TEST (InstrumentCatalogueLoader, FirstStartsWithoutAFolderOrWithAnUnreadableCatalogue)
{
    testsupport::TempFolder temp;
    ASSERT_TRUE (temp.getChildFile ("expansions").createDirectory());

    struct Case
    {
        const char* name;
        bool folder;
        // All but the first are expectations: what loadOnce returns, the calls made and the final
        // status text.
        juce::String problem, returned, calls, status;
    };
    // The expansions folder is empty, so 0 items are merged, yet the folder is still adopted and
    // saved. Its scan reports 3 presets, but the status stays blank so that the returned problem
    // remains the message.
    const Case cases[] = {
        { "no folder", false, {}, {}, "load,plugins,sync", {} },
        { "unreadable file", true, "Instrument catalog could not be read", "Instrument catalog could not be read",
          "load,plugins,sync,apply expansions expansions 0,save", {} },   // the problem is not covered by a count
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FakeServices services;
        if (c.folder)
            services.lastFolders = { temp.getChildFile ("expansions").getFullPathName() };
        services.presetsPerFolder = 3;
        services.loadProblem = c.problem;
        InstrumentCatalogueLoader loader (services);

        EXPECT_EQ (loader.loadOnce(), c.returned);
        ASSERT_TRUE (runUntil ([&] { return ! loader.isScanRunning(); }, 20000));
        EXPECT_EQ (services.calls.joinIntoString (","), c.calls);
        EXPECT_EQ (services.status, c.status);
    }
}

TEST (InstrumentCatalogueLoader, OnlyChangedSourcesAreScannedAgainAndMergedOnTheMessageThread)
{
    testsupport::TempFolder temp;
    const auto same = temp.getChildFile ("Same"), touched = temp.getChildFile ("Touched");
    ASSERT_TRUE (testsupport::writeFiles (same, { "Lead.sfz" }));
    ASSERT_TRUE (testsupport::writeFiles (touched, { "Bass.sfz" }));

    FakeServices services;
    // The records are made while Touched holds one file. The Deleted folder was never created, so
    // it stands for a pack removed from the disk.
    services.sources = { sourceFor (same, "Same Pack"), sourceFor (temp.getChildFile ("Deleted"), "Gone"),
                         sourceFor (touched, "Touched Pack") };
    // Index 2 is the Touched record. The flag has to come through to the merge, where it appears
    // as "copied".
    services.sources[2].copied_to_library = true;
    // Raises the file count from 1 to 2, so the fingerprint differs even if the modification time
    // is too coarse to show it.
    ASSERT_TRUE (testsupport::writeFiles (touched, { "Keys.sfz" }));   // one file more since it was indexed
    services.presetsPerFolder = 3;
    InstrumentCatalogueLoader loader (services);

    EXPECT_EQ (loader.loadOnce(), "");
    ASSERT_TRUE (runUntil ([&] { return ! loader.isScanRunning(); }, 20000));
    // Same is unchanged and Deleted is not on disk, so one merge is left, and a single save
    // follows it.
    EXPECT_EQ (services.calls.joinIntoString (","), "load,plugins,sync,apply Touched Touched Pack copied 2,save");
    EXPECT_EQ (services.scanned.joinIntoString (","), "Same,Touched"); // the empty index is filled; no scan of a deleted folder
    EXPECT_EQ (services.refreshes.load(), 2);

    // Nothing changed and the index filled: the next start merges and saves nothing.
    FakeServices again;
    again.sources = { sourceFor (same, "Same Pack") };
    // A count above zero marks the index as filled, which rules out the expansion scan as well.
    again.presets = 4;
    // A loader works only once, so a second start needs a new one.
    InstrumentCatalogueLoader next (again);
    next.loadOnce();
    ASSERT_TRUE (runUntil ([&] { return ! next.isScanRunning(); }, 20000));
    EXPECT_EQ (again.calls.joinIntoString (","), "load,plugins,sync");
    EXPECT_TRUE (again.scanned.isEmpty());
}

TEST (InstrumentCatalogueLoader, ALongScanCountsItsFilesInTheStatusLineAndGivesItBack)
{
    testsupport::TempFolder temp;
    const auto pack = temp.getChildFile ("Pack");
    ASSERT_TRUE (testsupport::writeFiles (pack, { "One.wav", "Two.wav", "Deep/Three.wav" }));

    FakeServices services;
    // A recorded count of 0 files cannot match a folder that holds three, so the pack counts as
    // changed.
    services.sources = { { pack.getFullPathName(), "Pack", false, 0, 0 } };
    // The text that must be back when the scan is over.
    services.status = "Server starting...";
    services.holdScan = true;
    InstrumentCatalogueLoader loader (services);
    loader.loadOnce();

    // The hold keeps the scan open, so the progress text has time to appear however small the
    // folder is.
    ASSERT_TRUE (runUntil ([&] { return services.status.startsWith ("Indexing instrument packs..."); }, 20000));
    EXPECT_GT (loader.getFilesSeen(), 0);

    services.holdScan = false;
    ASSERT_TRUE (runUntil ([&] { return ! loader.isScanRunning(); }, 20000));
    EXPECT_EQ (services.status, "Server starting...");
    // Three items include Deep/Three.wav, so subfolders are walked too. The array looks for a
    // whole entry, not a part of one.
    EXPECT_TRUE (services.calls.contains ("apply Pack Pack 3"));

    // A text someone else set meanwhile stays.
    FakeServices other;
    other.sources = { { pack.getFullPathName(), "Pack", false, 0, 0 } };
    other.holdScan = true;
    InstrumentCatalogueLoader second (other);
    second.loadOnce();
    ASSERT_TRUE (runUntil ([&] { return other.status.startsWith ("Indexing instrument packs..."); }, 20000));
    // Replaces the progress text while the scan is held. The loader may put the earlier text back
    // only if its own is still showing, otherwise it would wipe out newer news.
    other.status = "Connected";
    other.holdScan = false;
    ASSERT_TRUE (runUntil ([&] { return ! second.isScanRunning(); }, 20000));
    EXPECT_EQ (other.status, "Connected");
}

TEST (InstrumentCatalogueLoader, AScanStillRunningAtQuitIsCancelledJoinedAndDropped)
{
    testsupport::TempFolder temp;
    const auto one = temp.getChildFile ("one"), two = temp.getChildFile ("two");
    ASSERT_TRUE (testsupport::writeFiles (one, { "a.sfz" }));
    ASSERT_TRUE (testsupport::writeFiles (two, { "b.sfz" }));

    FakeServices services;
    // Both packs count as changed, so a scan that ran to its end would have something to merge.
    services.sources = { { one.getFullPathName(), "one", false, 0, 0 }, { two.getFullPathName(), "two", false, 0, 0 } };
    services.holdScan = true;

    {
        InstrumentCatalogueLoader loader (services);
        loader.loadOnce();
        // Makes sure that the destructor meets a scan in folder "one"; without it the thread might
        // stop before reaching any folder.
        ASSERT_TRUE (runUntil ([&] { return services.entered.load(); }, 20000));
        EXPECT_TRUE (loader.isScanRunning());

        // Let the folder in progress finish while the owner goes away.
        std::thread release ([&] { juce::Thread::sleep (50); services.holdScan = false; });
        // The destructor waits for the scan and the scan waits for this thread, so the release has
        // to run on while the scope closes.
        release.detach();
    }

    // The thread was joined in the destructor: it ended after the first folder, and nothing merged.
    EXPECT_EQ (services.scanned, juce::StringArray ("one"));
    // Runs whatever the thread may have posted before it ended. A merge or refresh that got
    // through would show in the two checks below.
    ASSERT_TRUE (testsupport::handlePostedMessages());
    EXPECT_EQ (services.refreshes.load(), 1);
    EXPECT_EQ (services.calls.joinIntoString (","), "load,plugins,sync");
}
