/*
 * Drives InstrumentCatalogueLoader against a recording fake and checks what start-up does with the
 * instrument catalogue. The loader calls back into FakeServices, which notes the main calls in
 * order, so a test can compare the whole sequence with one joined string. With no known sources,
 * loadOnce adopts an expansions folder before it returns; with known sources and a preset count of
 * zero, it leaves the scan to a thread. Both threads share the atomic counters and flags, while
 * the scanned names may be read only once the scan has ended.
 */
#include "main/generation/InstrumentCatalogueLoader.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>

using testsupport::runUntil;

namespace
{
/** Records what the start-up asks for; scans can be held until released. */
struct FakeServices : InstrumentCatalogueLoader::Services
{
    juce::String loadCatalogue() override { calls.add ("load"); return loadProblem; }
    void loadKnownPlugins() override { calls.add ("plugins"); }
    void syncPluginInstrumentsToCatalogue() override { calls.add ("sync"); }
    juce::Array<juce::File> getSourceFolders() override { return sources; }
    int reindexChangedSources() override { calls.add ("reindex"); return reindexed; }
    void addPackFolder (const juce::File& f) override { calls.add ("add " + f.getFileName()); }
    void saveCatalogue() override { calls.add ("save"); }
    int scanExpansionsFolder (const juce::File& f) override
    {
        // Stored before entered is raised, so a test that sees the flag knows the scan is inside
        // this folder.
        scanned.add (f.getFileName());
        entered.store (true);

        // Only holdScan ends this wait. A stop request to the loader cannot break it, so a test
        // that sets the flag must clear it before the thread can be joined.
        while (holdScan.load())
            juce::Thread::sleep (1);

        // Adds to the total that countExpansionPresets reports, so a scan that finds something
        // leaves the index filled.
        presets += presetsPerFolder;
        return presetsPerFolder;
    }
    int countExpansionPresets() override { return presets.load(); }
    void refreshInstrumentChoices() override { ++refreshes; }
    juce::StringArray getLastInstrumentFolders() override { return lastFolders; }
    juce::File getExecutableFolder() override { return executableFolder; }

    juce::String loadProblem;
    juce::StringArray calls, lastFolders;
    juce::StringArray scanned; // written by the scan thread, read after it was joined
    juce::Array<juce::File> sources;
    juce::File executableFolder;
    int reindexed = 0, presetsPerFolder = 0;
    std::atomic<int> presets { 0 }, refreshes { 0 };
    std::atomic<bool> holdScan { false }, entered { false };
};
} // namespace

TEST (InstrumentCatalogueLoader, AFirstStartAdoptsTheFirstExpansionsFolderItFinds)
{
    testsupport::TempFolder temp;
    const auto executable = temp.getChildFile ("a/b/c/d/bin");
    // Creates the parent folders too, so temp/a exists and can serve as the last instrument folder
    // below.
    ASSERT_TRUE (executable.createDirectory());
    ASSERT_TRUE (temp.getChildFile ("expansions").createDirectory());   // five levels up: found second

    FakeServices services;
    services.executableFolder = executable;
    // The blank entry and the path that does not exist must be passed over, which leaves temp/a as
    // the first usable folder.
    services.lastFolders = { "", "/no/such/folder", temp.getChildFile ("a").getFullPathName() };
    services.presetsPerFolder = 12;
    InstrumentCatalogueLoader loader (services);

    EXPECT_EQ (loader.loadOnce(), "Loaded 12 expansion instruments");
    EXPECT_EQ (services.scanned, juce::StringArray ("a"));   // the instrument path came first
    // There is no "reindex" because the fake has no sources, and the save follows the adoption so
    // that the new folder is stored.
    EXPECT_EQ (services.calls.joinIntoString (","), "load,plugins,sync,add a,save");
    EXPECT_EQ (services.refreshes.load(), 1);

    EXPECT_EQ (loader.loadOnce(), "");                        // once only
    EXPECT_EQ (services.refreshes.load(), 1);

    // One usable instrument folder plus two expansions folders make three. The a/expansions entry
    // is listed although it was never created, so being a candidate does not mean being on disk.
    const auto candidates = loader.firstStartCandidates();
    ASSERT_EQ (candidates.size(), 3);
    EXPECT_EQ (candidates[1], temp.getChildFile ("a/expansions"));
    EXPECT_EQ (candidates[2], temp.getChildFile ("expansions"));
}

TEST (InstrumentCatalogueLoader, AFirstStartWithNoFolderShowsNoCount)
{
    testsupport::TempFolder temp;
    FakeServices services;
    services.executableFolder = temp.getChildFile ("a/b/c/d/bin");
    // Would show up as "Loaded 5 expansion instruments" if a scan ran by mistake.
    services.presetsPerFolder = 5;
    InstrumentCatalogueLoader loader (services);

    EXPECT_EQ (loader.loadOnce(), "");
    EXPECT_TRUE (services.scanned.isEmpty());
    EXPECT_EQ (services.calls.joinIntoString (","), "load,plugins,sync");
    // The choices are refreshed even when no folder was adopted, since the catalogue itself was
    // loaded.
    EXPECT_EQ (services.refreshes.load(), 1);
}

TEST (InstrumentCatalogueLoader, AnUnreadableCatalogueFileIsReportedOverTheExpansionCount)
{
    testsupport::TempFolder temp;
    ASSERT_TRUE (temp.getChildFile ("expansions").createDirectory());

    FakeServices services;
    services.lastFolders = { temp.getChildFile ("expansions").getFullPathName() };
    services.presetsPerFolder = 3;
    services.loadProblem = "Instrument catalog could not be read";
    InstrumentCatalogueLoader loader (services);

    EXPECT_EQ (loader.loadOnce(), "Instrument catalog could not be read");
    // A load problem changes only the returned text: the folder is still adopted and the catalogue
    // saved.
    EXPECT_EQ (services.calls.joinIntoString (","), "load,plugins,sync,add expansions,save");
}

TEST (InstrumentCatalogueLoader, KnownSourcesAreScannedInTheBackgroundThenTheChoicesRefresh)
{
    testsupport::TempFolder temp;
    const auto one = temp.getChildFile ("one"), two = temp.getChildFile ("two");
    ASSERT_TRUE (one.createDirectory() && two.createDirectory());

    FakeServices services;
    // Holds one folder that is not on disk and one listed twice; the expected "one,two" shows that
    // the first is skipped and the second scanned once.
    services.sources = { one, temp.getChildFile ("deleted"), two, one };
    services.reindexed = 1;
    services.presetsPerFolder = 3;
    InstrumentCatalogueLoader loader (services);

    EXPECT_EQ (loader.loadOnce(), "");
    EXPECT_EQ (services.calls.joinIntoString (","), "load,plugins,sync,reindex,save");
    // The first refresh comes from loadOnce and the second after the background scan, so a count
    // of 2 means the scan has done its work.
    ASSERT_TRUE (runUntil ([&] { return services.refreshes.load() == 2; }, 5000));
    // Joins the thread, which makes it legal to read the plain scanned array.
    loader.stop();
    EXPECT_EQ (services.scanned.joinIntoString (","), "one,two"); // no scan for a deleted folder
}

TEST (InstrumentCatalogueLoader, NoScanRunsWhenTheIndexIsAlreadyFilled)
{
    testsupport::TempFolder temp;
    FakeServices services;
    services.sources = { temp.getFolder() };
    // A count other than zero means the index is filled, so no thread starts although the source
    // folder exists.
    services.presets = 4;
    InstrumentCatalogueLoader loader (services);

    loader.loadOnce();
    EXPECT_FALSE (loader.isScanRunning());
    EXPECT_TRUE (services.scanned.isEmpty());
}

TEST (InstrumentCatalogueLoader, AScanStillRunningIsStoppedAndJoinedWithItsOwner)
{
    testsupport::TempFolder temp;
    const auto one = temp.getChildFile ("one"), two = temp.getChildFile ("two");
    ASSERT_TRUE (one.createDirectory() && two.createDirectory());

    FakeServices services;
    services.sources = { one, two };
    services.holdScan = true;

    {
        InstrumentCatalogueLoader loader (services);
        loader.loadOnce();
        // Without this wait the loader could be destroyed before the thread reached folder "one",
        // and the scanned list would be empty.
        ASSERT_TRUE (runUntil ([&] { return services.entered.load(); }, 5000));
        EXPECT_TRUE (loader.isScanRunning());

        // Let the folder in progress finish while the owner goes away.
        std::thread release ([&] { juce::Thread::sleep (50); services.holdScan = false; });
        // Joining here would end the hold before the destructor begins, and leaving the thread
        // joinable would terminate the program at the end of the scope.
        release.detach();
    }

    // The thread was joined in the destructor: it ended after the first folder, and no refresh comes.
    EXPECT_EQ (services.scanned, juce::StringArray ("one"));
    // Gives a refresh that was wrongly posted time to arrive; the count must stay at the 1 from
    // loadOnce.
    testsupport::pumpMessages (50);
    EXPECT_EQ (services.refreshes.load(), 1);
}
