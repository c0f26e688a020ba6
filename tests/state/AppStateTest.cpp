/*
 * Drives a real AppState over a settings file in a temporary folder and checks its effects from
 * outside: the getters, the text on disk, the project tree and the callbacks that listeners
 * receive. Persistence is shown either by destroying the state and building another on the same
 * path, or by reading the file through a separate PropertiesFile. Notifications are recorded as
 * strings and mostly compared as whole lists, so a missing, extra or reordered callback fails a
 * test. Listeners are locals of the test body while the state belongs to the fixture and outlives
 * them, so each test that registers one also removes it.
 */
#include "state/AppState.h"
#include "project/Identifiers.h"

#include "support/TestSupport.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cstring>

namespace IDs = Project::IDs;

namespace
{
// Flattens each callback and its argument into one string, so a single array comparison checks
// which callbacks came, in what order and with what values.
struct RecordingListener : AppState::Listener
{
    void stateChanged() override { events.add ("state"); }
    void bpmChanged (int bpm) override { events.add ("bpm " + juce::String (bpm)); }
    void projectLoaded (const juce::File& file) override { events.add ("loaded " + file.getFileName()); }
    void generationStarted() override { events.add ("started"); }
    void generationFinished() override { events.add ("finished"); }
    void generationCompleted (const juce::String& file) override { events.add ("completed " + file); }
    void backendConnectionChanged (bool connected) override { events.add (connected ? "connected" : "disconnected"); }
    void statusChanged (const juce::String& text) override { events.add ("status " + text); }

    // Grows until a test clears it. Tests clear it just before a step so that events from the
    // setup don't count.
    juce::StringArray events;
};

// GoogleTest builds a new fixture for each test, so no settings or project data carry over from
// one test to the next.
class AppStateTest : public ::testing::Test
{
protected:
    juce::File settingsFile() const { return temp.getChildFile ("config/Orvane Audio/Orvane/settings.xml"); }

    // What another process would read from the settings file right now.
    juce::String storedValue (const juce::String& key) const
    {
        // PropertiesFile loads its values when constructed, so a new reader on each call sees what
        // is on disk now and nothing that is still pending in the state's memory. A missing key
        // reads as an empty string.
        juce::PropertiesFile reader (settingsFile(), {});
        return reader.getValue (key);
    }

    // Must be declared before the state: the state's initialiser needs this folder for its path,
    // and members are destroyed in reverse order, so the state can still write its settings before
    // the folder object goes.
    testsupport::TempFolder temp;
    // Held by pointer so that a test can destroy the state and start another on the same file, as
    // a restart would.
    std::unique_ptr<AppState> state = std::make_unique<AppState> (settingsFile());
};

TEST (AppStatePaths, DefaultSettingsFileIsInTheApplicationDataFolder)
{
    const auto file = AppState::getDefaultSettingsFile();
    EXPECT_EQ (file.getFileName(), "settings.xml");
    EXPECT_EQ (file.getParentDirectory().getFileName(), "Orvane");
    EXPECT_EQ (file.getParentDirectory().getParentDirectory().getFileName(), "Orvane Audio");
    // The parent is compared with JUCE's own answer because the application data folder differs
    // between platforms.
    EXPECT_TRUE (file.isAChildOf (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)));
}

TEST_F (AppStateTest, SettingsAreWrittenAndReadBack)
{
    // Constructing the state is enough to create the nested folders; nothing has been saved yet.
    EXPECT_TRUE (settingsFile().getParentDirectory().isDirectory());
    EXPECT_EQ (state->getSavedWindowBounds(), juce::Rectangle<int>());

    state->saveWindowBounds ({ 10, 20, 1100, 700 });
    state->setLastInstrumentPath ("/instruments");
    state->addRecentFile (juce::File ("/songs/a.hxv"));
    // storedValue() reads the disk, so pending values have to be written before the check below.
    state->flushSettings();
    EXPECT_EQ (storedValue ("windowWidth"), "1100");

    // The first state is gone before the second opens the file, so the values checked below can
    // only have come from disk.
    state.reset();
    state = std::make_unique<AppState> (settingsFile());
    EXPECT_EQ (state->getSavedWindowBounds(), juce::Rectangle<int> (10, 20, 1100, 700));
    EXPECT_EQ (state->getLastInstrumentPath(), "/instruments");
    EXPECT_EQ (state->getRecentFiles(), juce::StringArray ("/songs/a.hxv"));
}

TEST_F (AppStateTest, ADamagedSettingsFileIsSetAsideAndTheDefaultsUsed)
{
    // Gives the intact file a value to recognise: these bounds must survive the undamaged case,
    // while the damaged ones must fall back to an empty rectangle.
    state->saveWindowBounds ({ 10, 20, 1100, 700 });
    state.reset();
    juce::MemoryBlock good;
    ASSERT_TRUE (settingsFile().loadFileAsData (good));

    struct Case
    {
        const char* name;
        juce::MemoryBlock contents;
        bool damaged;
    };

    // strlen leaves out the terminating zero, so the file holds just the visible text. This works
    // because no sample contains a zero byte.
    const auto bytes = [] (const char* text) { return juce::MemoryBlock (text, std::strlen (text)); };
    // The intact case goes through the same replace and reload as the others, so a loader that
    // rejected everything would fail too. The VALUES case is well-formed XML, which shows that
    // parsing alone is not enough and that the root element's name counts.
    const Case cases[] = {
        { "a file this application wrote", good, false },
        { "bad UTF-8 after the root tag", bytes ("<PROPERTIES>\xf4"), true },
        { "a processing instruction JUCE never returns from", bytes ("<PROPERTIES><?x?>n"), true },
        { "another root element", bytes ("<VALUES/>"), true },
        { "not XML", bytes ("windowWidth=1100"), true },
    };

    const auto kept = settingsFile().getSiblingFile ("settings.xml.damaged");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The old state has to go before the file is replaced, because its destructor writes
        // pending settings and could overwrite the bytes of this case.
        state.reset();
        // A copy left by the previous case would make the intact case fail and could hide a
        // missing copy in a damaged one.
        kept.deleteFile();
        ASSERT_TRUE (settingsFile().replaceWithData (c.contents.getData(), c.contents.getSize()));

        state = std::make_unique<AppState> (settingsFile());
        juce::MemoryBlock keptBytes;

        if (c.damaged)
        {
            EXPECT_EQ (state->getSettingsProblem(),
                       "Settings file was damaged - kept as settings.xml.damaged, starting with default settings");
            EXPECT_EQ (state->getSavedWindowBounds(), juce::Rectangle<int>());
            // The damaged file is moved away, not just copied, so the settings path stays vacant
            // until something is saved.
            EXPECT_FALSE (settingsFile().existsAsFile());
            ASSERT_TRUE (kept.loadFileAsData (keptBytes));
            EXPECT_EQ (keptBytes, c.contents) << "the damaged file is kept byte for byte";

            // The defaults are written to a fresh file.
            state->setLastInstrumentPath ("/instruments");
            state.reset();
            EXPECT_EQ (storedValue ("lastInstrumentPath"), "/instruments");
        }
        else
        {
            EXPECT_TRUE (state->getSettingsProblem().isEmpty());
            EXPECT_EQ (state->getSavedWindowBounds(), juce::Rectangle<int> (10, 20, 1100, 700));
            EXPECT_FALSE (kept.exists());
        }
    }
}

TEST_F (AppStateTest, DestructionWritesPendingSettings)
{
    // There is no flushSettings() here on purpose: the destructor alone has to get the value to
    // disk.
    state->saveWindowBounds ({ 1, 2, 3, 4 });
    state.reset();
    EXPECT_EQ (storedValue ("windowHeight"), "4");
}

TEST_F (AppStateTest, RecentFiles)
{
    // Fills the list to its limit of ten, newest first. Adding one more gives new, 9, 8 and so on
    // down to 1, which is why index 9 holds 1.hxv.
    for (int i = 0; i < 10; ++i)
        state->addRecentFile (juce::File ("/songs/" + juce::String (i) + ".hxv"));

    state->addRecentFile (juce::File ("/songs/new.hxv"));
    auto files = state->getRecentFiles();
    ASSERT_EQ (files.size(), 10);
    EXPECT_EQ (files[0], "/songs/new.hxv");
    EXPECT_EQ (files[9], "/songs/1.hxv"); // 0 was the oldest and fell off

    // Adding a path that is already listed moves it to the front, so the size stays at ten and
    // nothing else drops out.
    state->addRecentFile (juce::File ("/songs/5.hxv"));
    files = state->getRecentFiles();
    EXPECT_EQ (files.size(), 10);
    EXPECT_EQ (files[0], "/songs/5.hxv");
    // The search starts at index 1, past the new front entry, so -1 proves that the old position
    // was removed.
    EXPECT_EQ (files.indexOf ("/songs/5.hxv", false, 1), -1);

    // Writes the raw text directly to check how it is split: blank entries between semicolons are
    // dropped, and paths that differ only in case remain separate. The next addRecentFile() then
    // stores the list in its cleaned form.
    state->getSettingsFile().setValue ("recentFiles", " ;/a.hxv;;  ;/A.hxv; ");
    EXPECT_EQ (state->getRecentFiles(), juce::StringArray ("/a.hxv", "/A.hxv"));
    state->addRecentFile (juce::File ("/b.hxv"));
    EXPECT_EQ (state->getSettingsFile().getValue ("recentFiles"), "/b.hxv;/a.hxv;/A.hxv");
}

TEST (AppStateUrls, SafeHttpsUrl)
{
    // Each row pairs an address with the expected verdict. The host needs a dot, so localhost
    // fails while a dotted numeric address passes, and empty labels fail wherever they stand. A
    // port must be digits within range: 443 passes, but 0, 65536 and an empty port don't.
    // Whitespace is refused even at the start, so callers have to trim first.
    const std::pair<const char*, bool> cases[] = {
        { "https://feeds.example.com/sponsors.json", true },
        { "HTTPS://feeds.example.com/x", true },
        { "https://feeds.example.com", true },
        { "https://192.168.1.20/feed", true },
        { "https://feeds.example.com:443/x", true },
        { "https://a.b?q=1", true },
        { "http://feeds.example.com/x", false },
        { "https://user@feeds.example.com/x", false },
        { "https://feeds.example.com:0/x", false },
        { "https://feeds.example.com:65536/x", false },
        { "https://feeds.example.com:123456/x", false },
        { "https://feeds.example.com:/x", false },
        { "https://feeds.example.com:8a/x", false },
        { "https://:443/x", false },
        { "https://localhost/x", false },
        { "https://feeds..example.com/x", false },
        { "https://.example.com/x", false },
        { "https://example.com./x", false },
        { "https://exa_mple.com/x", false },
        { "https://a\\b.com/x", false },
        { "https://feeds.example.com/a b", false },
        { " https://feeds.example.com/x", false },
        { "https://feeds.example.com/\t", false },
        { "https:///path", false },
        { "https://", false },
        { "https://a.", false },
        { "", false },
    };

    for (auto [url, expected] : cases)
    {
        SCOPED_TRACE (url);
        EXPECT_EQ (isSafeHttpsUrl (url), expected);
    }

    // Kept out of the table because JUCE expects plain ASCII when it builds a String from a char
    // pointer; other text has to go through fromUTF8.
    EXPECT_FALSE (isSafeHttpsUrl (juce::String::fromUTF8 ("https://caf\xc3\xa9.example.com/")));
}

TEST_F (AppStateTest, SponsorFeedUrlOnlyTakesSafeAddresses)
{
    // The setter trims before it checks; isSafeHttpsUrl() would refuse the leading spaces.
    state->setSponsorFeedUrl ("  https://feeds.example.com/s.json ");
    EXPECT_EQ (state->getSponsorFeedUrl(), "https://feeds.example.com/s.json");
    EXPECT_EQ (storedValue ("sponsorFeedUrl"), "https://feeds.example.com/s.json"); // saved at once

    // Comparing the whole file shows that a refused address leaves both the current value and
    // everything on disk as they were.
    const auto savedBefore = settingsFile().loadFileAsString();
    state->setSponsorFeedUrl ("http://insecure.example.com/");
    EXPECT_EQ (state->getSponsorFeedUrl(), "https://feeds.example.com/s.json");
    EXPECT_EQ (settingsFile().loadFileAsString(), savedBefore);

    // Blank input is not treated as a bad address: it clears the setting, and the cleared value
    // reaches the disk without a flush.
    state->setSponsorFeedUrl ("   ");
    EXPECT_TRUE (state->getSponsorFeedUrl().isEmpty());
    EXPECT_TRUE (storedValue ("sponsorFeedUrl").isEmpty());

    // An unsafe value someone wrote into the file is never used.
    state->getSettingsFile().setValue ("sponsorFeedUrl", "https://user@evil.example.com/");
    state->flushSettings();
    // setValue() went round the setter's check, so the new state finds the address in its file and
    // still has to report none.
    state.reset();
    state = std::make_unique<AppState> (settingsFile());
    EXPECT_TRUE (state->getSponsorFeedUrl().isEmpty());
}

TEST_F (AppStateTest, SponsorImpressionsBelongToOneDay)
{
    juce::String today = "2026-12-30";
    // The lambda captures the local by reference, so assigning to it moves the state's calendar
    // without waiting for a real midnight. The counts are loaded afterwards so that they are
    // judged against this date.
    state->setDateSource ([&today] { return today; });
    state->loadSponsorImpressions();

    // Names are trimmed before counting, so the padded and plain forms share one count and give 1,
    // 2, 3. A blank name returns 0, and case matters.
    EXPECT_EQ (state->recordSponsorImpression ("  acme "), 1);
    EXPECT_EQ (state->recordSponsorImpression ("acme"), 2);
    EXPECT_EQ (state->recordSponsorImpression ("acme"), 3);
    EXPECT_EQ (state->recordSponsorImpression ("   "), 0);
    EXPECT_EQ (state->getSponsorImpressionsToday ("acme"), 3);
    EXPECT_EQ (state->getSponsorImpressionsToday ("Acme"), 0);

    // No flush comes first: recording an impression writes the date and the counts to disk itself.
    const auto stored = juce::JSON::parse (storedValue ("sponsorDailyImpressionsJson"));
    EXPECT_EQ (stored.getProperty ("date", {}).toString(), "2026-12-30");
    EXPECT_EQ ((int) stored.getProperty ("counts", {}).getProperty ("acme", {}), 3);

    // Reloaded on the same day, the counts come back.
    state->loadSponsorImpressions();
    EXPECT_EQ (state->getSponsorImpressionsToday ("acme"), 3);

    // Just after midnight yesterday's counts are gone before counting.
    today = "2026-12-31";
    EXPECT_EQ (state->recordSponsorImpression ("acme"), 1);
    EXPECT_EQ (juce::JSON::parse (storedValue ("sponsorDailyImpressionsJson")).getProperty ("date", {}).toString(),
               "2026-12-31");

    today = "2027-01-01";
    // No impression is recorded on the new day, so the getter itself must not report the count of
    // the day before.
    EXPECT_EQ (state->getSponsorImpressionsToday ("acme"), 0);
}

TEST_F (AppStateTest, StoredImpressionsOfAnotherDayOrShapeLoadAsNone)
{
    state->setDateSource ([] { return juce::String ("2026-12-31"); });

    // Each row gives the stored text and the count expected for acme. A date with spaces around it
    // still matches, a whole number written as 4.0 is accepted, and a wrong shape or cut-off JSON
    // gives no counts.
    const std::pair<const char*, int> cases[] = {
        { R"({"date": "2026-12-30", "counts": {"acme": 4}})", 0 },
        { R"({"date": " 2026-12-31 ", "counts": {"acme": 4, " ": 2, "zero": 0, "neg": -1}})", 4 },
        { R"({"date": "2026-12-31", "counts": [1, 2]})", 0 },
        { R"({"date": "2026-12-31", "counts": {"acme": 4)", 0 },
        // Counts out of int range read as none instead of converting with undefined behaviour.
        { R"({"date": "2026-12-31", "counts": {"acme": 1e300}})", 0 },
        { R"({"date": "2026-12-31", "counts": {"acme": 123456789012345678901234}})", 0 },
        { R"({"date": "2026-12-31", "counts": {"acme": 4.0}})", 4 },
        { "[1, 2, 3]", 0 },
        { "", 0 },
    };

    for (auto [json, expected] : cases)
    {
        SCOPED_TRACE (json);
        state->getSettingsFile().setValue ("sponsorDailyImpressionsJson", json);
        // Each load has to replace the earlier counts: the second row leaves acme at 4 and the
        // third expects 0, so leftovers would show.
        state->loadSponsorImpressions();
        EXPECT_EQ (state->getSponsorImpressionsToday ("acme"), expected);
        EXPECT_EQ (state->getSponsorImpressionsToday ("zero"), 0);
    }
}

TEST_F (AppStateTest, TempoSetters)
{
    RecordingListener listener;
    state->addListener (&listener);
    // Registering the same listener twice must not double its callbacks; the lists below hold each
    // event once.
    state->addListener (&listener);

    // This setter limits 300 to 240 and also takes 240 as the rendered tempo.
    state->setBpmClamped (300);
    EXPECT_EQ (state->getBpm(), 240);
    EXPECT_EQ (state->renderedBpm, 240);
    EXPECT_TRUE (state->renderedContent);
    EXPECT_EQ (listener.events, juce::StringArray ("bpm 240", "state"));

    listener.events.clear();
    // Unlike setBpmClamped(), this setter stores 300 as given.
    state->setBpm (300);
    EXPECT_EQ (state->getBpm(), 300);
    EXPECT_EQ (listener.events, juce::StringArray ("bpm 300", "state"));

    listener.events.clear();
    state->modified = false;
    // A tempo of 20 is ignored and 300 stays, so there is no bpm event. The genre is still
    // applied, which is why the state is marked modified and sends its general event.
    state->setBpmAndGenre (20, "");
    EXPECT_EQ (state->getBpm(), 300);
    EXPECT_TRUE (state->getGenre().isEmpty());
    EXPECT_TRUE (state->modified);
    EXPECT_EQ (listener.events, juce::StringArray ("state"));

    listener.events.clear();
    state->setBpmAndGenre (120, "house");
    EXPECT_EQ (listener.events, juce::StringArray ("bpm 120", "state"));
    EXPECT_EQ (state->getGenre(), "house");
    state->removeListener (&listener);
}

TEST_F (AppStateTest, GenerationParametersWriteTheProject)
{
    RecordingListener listener;
    state->addListener (&listener);
    auto& project = state->getProjectState();

    state->setPrompt ("warm pads");
    // The prompt reaches the project tree without a callback; the setter only marks the state and
    // the project as changed.
    EXPECT_TRUE (listener.events.isEmpty());
    EXPECT_TRUE (state->modified);
    EXPECT_TRUE (project.dirty);
    EXPECT_EQ (project.undoManager.getUndoDescription(), "Update Generation Data");
    // A ValueTree refers to shared data, so this one handle also shows what the later setters
    // write.
    const auto generation = project.tree.getChildWithName (IDs::GENERATION);
    EXPECT_EQ (generation.getProperty (IDs::prompt).toString(), "warm pads");
    // No tempo has been set in this test, so the tree holds the initial 90.
    EXPECT_EQ ((int) generation.getProperty (IDs::bpm), 90);

    state->setKey ("D major");
    state->setGenre ("ambient");
    EXPECT_EQ (generation.getProperty (IDs::key).toString(), "D major");
    EXPECT_EQ (generation.getProperty (IDs::genre).toString(), "ambient");

    // Empties the history so that canUndo() below proves that the bar and take counts add no undo
    // step. Takes have a floor of one: both 0 and -4 become 1.
    project.undoManager.clearUndoHistory();
    state->setBars (64);
    state->setNumTakes (0);
    EXPECT_EQ (state->getBars(), 64);
    EXPECT_EQ (state->getNumTakes(), 1);
    state->setNumTakes (-4);
    EXPECT_EQ (state->getNumTakes(), 1);
    EXPECT_FALSE (project.undoManager.canUndo());

    state->setGeneratedFiles ("/gen/a.mid", "/gen/a.wav");
    EXPECT_EQ (generation.getProperty (IDs::midiPath).toString(), "/gen/a.mid");
    EXPECT_EQ (state->getAudioPath(), "/gen/a.wav");
    state->removeListener (&listener);
}

TEST_F (AppStateTest, GenerationFlagsNotifyWithoutModifying)
{
    RecordingListener listener;
    state->addListener (&listener);
    // Sets a known tempo that completion should copy into renderedBpm. The flag and events are
    // then reset so that only the generation calls are measured.
    state->setBpm (100);
    state->modified = false;
    listener.events.clear();

    state->setGenerating (true);
    EXPECT_TRUE (state->isGenerating());
    state->markGenerationCompleted ("/out/song.wav");
    state->setGenerating (false);
    // Completion sends its own event and then the general one, while starting and finishing send
    // only their own. The finished event is last because the flag is cleared after completion is
    // marked.
    EXPECT_EQ (listener.events, juce::StringArray ("started", "completed /out/song.wav", "state", "finished"));
    EXPECT_TRUE (state->renderedContent);
    EXPECT_EQ (state->renderedBpm, 100);
    EXPECT_FALSE (state->modified);
    state->removeListener (&listener);
}

TEST_F (AppStateTest, SyncFromGenerationData)
{
    RecordingListener listener;
    state->addListener (&listener);
    auto& project = state->getProjectState();
    auto generation = project.tree.getChildWithName (IDs::GENERATION);

    // Writes to the tree directly, as text, so the sync has to convert the tempo. 300 is not
    // accepted and 90 stays, yet the prompt beside it is taken over and both events are still
    // sent; 128 is accepted later.
    generation.setProperty (IDs::bpm, "300", nullptr);
    generation.setProperty (IDs::prompt, "from agent", nullptr);
    listener.events.clear();
    state->syncFromGenerationData();
    EXPECT_EQ (state->getBpm(), 90);
    EXPECT_EQ (state->getPrompt(), "from agent");
    EXPECT_EQ (listener.events, juce::StringArray ("bpm 90", "state"));
    // Taking over values that the project already holds is not an edit, so the state stays
    // unmodified.
    EXPECT_FALSE (state->modified);

    generation.setProperty (IDs::bpm, "128", nullptr);
    state->syncFromGenerationData();
    EXPECT_EQ (state->getBpm(), 128);

    // Without the generation node the sync has nothing to read and must return without any event.
    project.tree.removeChild (generation, nullptr);
    listener.events.clear();
    state->syncFromGenerationData();
    EXPECT_TRUE (listener.events.isEmpty());
    state->removeListener (&listener);
}

TEST_F (AppStateTest, TrackAndClipChangesReachListenersAsStateChanges)
{
    RecordingListener listener;
    state->addListener (&listener);
    auto& project = state->getProjectState();

    project.getTracks().addMidiTrack ("Lead", "default_sine", true);
    EXPECT_EQ (listener.events, juce::StringArray ("state"));

    listener.events.clear();
    // These edits pass no undo manager, so notification can't depend on undo. Three edits here and
    // two in the next step each yield a single event, so not every tree change is announced
    // separately.
    project.getTracks().getTrack (0).setProperty (IDs::name, "Bass", nullptr);
    project.getTracks().getTrack (0).setProperty (IDs::volume, 0.5, nullptr);
    project.tree.getChildWithName (IDs::NOTES).appendChild (juce::ValueTree (IDs::NOTE), nullptr);
    EXPECT_EQ (listener.events, juce::StringArray ("state"));

    listener.events.clear();
    juce::ValueTree clips (IDs::AUDIO_CLIPS);
    project.getTracks().getTrack (1).appendChild (clips, nullptr);
    clips.appendChild (juce::ValueTree (IDs::AUDIO_CLIP), nullptr);
    EXPECT_EQ (listener.events, juce::StringArray ("state"));

    state->removeListener (&listener);
    project.getTracks().getTrack (0).setProperty (IDs::name, "Keys", nullptr);
    // The one event is left from the step before; the rename after removal added none.
    EXPECT_EQ (listener.events.size(), 1);
}

TEST_F (AppStateTest, BackendConnectionSkipsTheSender)
{
    RecordingListener sender, other;
    state->addListener (&sender);
    state->addListener (&other);

    // The listener passed as the sender is skipped because it already knows the news, but the flag
    // is still updated. Status messages have no such exception.
    state->sendBackendConnectionChanged (true, &sender);
    EXPECT_TRUE (state->backendConnected);
    EXPECT_TRUE (sender.events.isEmpty());
    EXPECT_EQ (other.events, juce::StringArray ("connected"));

    state->sendStatusChanged ("Ready");
    EXPECT_EQ (sender.events, juce::StringArray ("status Ready"));
    state->removeListener (&sender);
    state->removeListener (&other);
}

TEST_F (AppStateTest, ProjectContentAndTempoMismatch)
{
    EXPECT_FALSE (state->hasProjectContent()); // four empty tracks are no content
    EXPECT_FALSE (state->hasTempoMismatch());

    const auto midi = temp.getChildFile ("gen.mid");
    // A stored path alone is not content: the answer changes only once the file exists.
    state->setGeneratedFiles (midi.getFullPathName(), {});
    EXPECT_FALSE (state->hasProjectContent());
    ASSERT_TRUE (midi.create());
    EXPECT_TRUE (state->hasProjectContent());

    // Clears the paths so that the single note has to count as content by itself; the file on disk
    // is no longer referred to.
    state->setGeneratedFiles ({}, {});
    state->getProjectState().tree.getChildWithName (IDs::NOTES).appendChild (juce::ValueTree (IDs::NOTE), nullptr);
    EXPECT_TRUE (state->hasProjectContent());

    state->renderedBpm = 120;
    state->setBpm (120);
    EXPECT_FALSE (state->hasTempoMismatch());
    state->setBpm (100);
    EXPECT_TRUE (state->hasTempoMismatch());
    // A difference alone is not a mismatch: against a rendered tempo of 120, 100 counts as one but
    // 30 does not.
    state->setBpm (30);
    EXPECT_FALSE (state->hasTempoMismatch());
}

TEST_F (AppStateTest, OutputFolder)
{
    struct Case
    {
        const char* what;
        bool musicFolder;
        const char* expected; // under the home folder
    };

    for (const auto& c : { Case { "a music folder", true, "Songs/Orvane" }, Case { "no music folder", false, "Orvane" } })
    {
        SCOPED_TRACE (c.what);
        // Each case has its own home folder, so the music folder made for one can't affect the
        // other.
        const auto home = temp.getChildFile (juce::String ("home_") + (c.musicFolder ? "music" : "plain"));
        home.getChildFile (".config").createDirectory();

        if (c.musicFolder)
        {
            home.getChildFile ("Songs").createDirectory();
            // The XDG user directories file names the music folder relative to the home folder, so
            // the expected result is Songs under this case's home, not a fixed name such as Music.
            home.getChildFile (".config/user-dirs.dirs").replaceWithText ("XDG_MUSIC_DIR=\"$HOME/Songs\"\n");
        }

        // Lives until the end of the iteration, so all the lookups below happen under this home
        // folder.
        const testsupport::ScopedHome scoped (home);
        EXPECT_EQ (state->getOutputFolder().getFullPathName(), home.getChildFile (c.expected).getFullPathName());
        // Output must not land in the program's own tree, taken here as two levels above the
        // executable.
        EXPECT_FALSE (state->getOutputFolder().isAChildOf (juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                                                               .getParentDirectory().getParentDirectory()));
    }

    const auto chosen = temp.getChildFile ("renders");
    // A remembered folder is used only while it exists. Before it is created the state falls back
    // to another folder; afterwards the same stored value takes effect without a reload.
    state->getSettingsFile().setValue ("lastOutputPath", chosen.getFullPathName());
    EXPECT_NE (state->getOutputFolder(), chosen); // not there yet
    ASSERT_TRUE (chosen.createDirectory());
    EXPECT_EQ (state->getOutputFolder(), chosen);
    EXPECT_EQ (state->getLastOutputPath(), chosen.getFullPathName());
}
} // namespace
