#include "main/MainComponent.h"
#include "main/MainComponentTestSupport.h"
#include "main/files/FilesArea.h"

#include "engine/AudioEngine.h"
#include "engine/EngineTestSupport.h"
#include "engine/slots/TrackInstrumentSlot.h"
#include "engine/transport/PlaySequence.h"
#include "main/EngineMidiRefresh.h"
#include "main/generation/GenerationFixtures.h"
#include "project/Identifiers.h"
#include "project/MidiImportJob.h"
#include "support/SmfBytes.h"
#include "support/PostedMessages.h"
#include "support/TestSupport.h"
#include "ui/mixer/MixerComponent.h"
#include "ui/transport/TransportComponent.h"
#include "ui/workspace/VisualizationPanel.h"

#include <gtest/gtest.h>

namespace
{
int midiTrackCount (Project::ProjectState& project)
{
    int count = 0;

    for (const auto& node : project.getMixerNode())
        if (node.hasType (Project::IDs::TRACK))
            ++count;

    return count;
}

class MainComponentFilesTest : public ::testing::Test
{
protected:
    // The Open dialog's completion, as the transport bar hands it on.
    void open (const juce::File& file) { component.getTransportBar()->handleOpenDialogResult (file); }
    // What the workspace hands the window when its files panel opens a file (a song's audio render
    // is not listed there, so the test hands it over as the panel would).
    void openFromFilesPanel (const juce::File& file) { ((VisualizationPanel::Listener&) component).fileOpenRequested (file); }

    // An open marks the project clean once its own notices are handled; a song opened over one not yet
    // settled would ask first, as over unsaved edits.
    static void settle()
    {
        auto done = std::make_shared<bool> (false);
        juce::MessageManager::callAsync ([done] { *done = true; });
        ASSERT_TRUE (testsupport::runUntil ([done] { return *done; }, 30000));
    }

    /** Every read, a dropped one too, has returned and what it posted has run, so a superseded open
        can no longer land. A result may hold a step for the font, so both are watched until quiet. */
    bool supersededOpensHaveEnded()
    {
        for (int round = 0; round < 10; ++round)
        {
            if (! testsupport::runUntil ([this] { return ! component.getFiles().hasOpenInFlight(); }, 60000)
                || ! testsupport::handlePostedMessages())
                return false;

            if (! component.getFiles().hasOpenInFlight())
                return true;
        }

        return false;
    }

    juce::File song (const juce::String& name, double bpm = 100.0)
    {
        return testsupport::writeMidiSong (temp.getChildFile (name), { { "Bass", 0, 33 }, { "Drums", 9, 0 } }, 2, bpm);
    }

    testsupport::TempFolder temp;
    AppState appState { temp.getChildFile ("settings.xml") };
    hxv::AudioEngine engine;
    MainComponent component { appState, engine, testsupport::offlineBackend (temp.getFolder()) };
};
} // namespace

TEST_F (MainComponentFilesTest, SavedProjectOpensAgainFromTheOpenDialogAndACorruptOneChangesNothing)
{
    open (song ("first.mid"));
    auto& project = appState.getProjectState();
    ASSERT_EQ (midiTrackCount (project), 2);
    const auto saved = temp.getChildFile ("session.hxv");
    ASSERT_TRUE (appState.saveProject (saved));

    // A reset leaves the flag to its caller, who clears it as the window's own reset does; a dirty
    // project would be asked about before the open.
    project.resetToDefaultProject();
    project.setDirty (false);
    ASSERT_NE (midiTrackCount (project), 2);

    // The open returns at once with a progress line; the project changes once the file has been read.
    open (saved);
    EXPECT_TRUE (component.getStatusText().startsWith ("Opening session.hxv (")) << component.getStatusText();
    EXPECT_TRUE (component.getTransportBar()->getStatusText().startsWith ("Opening session.hxv"));
    testsupport::writeSnapshot (component, "main_opening_project");
    EXPECT_NE (midiTrackCount (project), 2);
    ASSERT_TRUE (testsupport::runUntil ([&] { return midiTrackCount (project) == 2; }, 30000));
    EXPECT_EQ (appState.currentFile, saved.getFullPathName());
    EXPECT_EQ (component.getStatusText(), "Opened project: session.hxv");
    EXPECT_EQ (component.getTransportBar()->getStatusText(), "Opened project: session.hxv");

    // A song opened while the project is still read stands; the project never lands over it.
    settle();
    open (saved);
    const auto second = song ("second.mid").getFullPathName();
    open (juce::File (second));
    ASSERT_TRUE (supersededOpensHaveEnded());
    EXPECT_EQ (appState.getMidiPath(), second);

    // The same when the project is reset meanwhile.
    settle();
    open (saved);
    project.resetToDefaultProject();
    project.setDirty (false);
    appState.sendProjectCleared();
    ASSERT_TRUE (supersededOpensHaveEnded());
    EXPECT_NE (midiTrackCount (project), 2);
    EXPECT_FALSE (component.getTransportBar()->getStatusText().startsWith ("Opening"));

    settle();
    open (saved);
    ASSERT_TRUE (testsupport::runUntil ([&] { return midiTrackCount (project) == 2; }, 30000));
    settle();

    const auto corrupt = temp.getChildFile ("x.hxv");
    corrupt.replaceWithText ("<not a project");
    const auto midiBefore = appState.getMidiPath();

    open (corrupt);
    ASSERT_TRUE (testsupport::runUntil ([&] { return component.getStatusText().startsWith ("Failed"); }, 30000));

    EXPECT_EQ (component.getStatusText(), "Failed to open project: x.hxv");
    EXPECT_EQ (midiTrackCount (project), 2);
    EXPECT_EQ (appState.currentFile, saved.getFullPathName());
    EXPECT_EQ (appState.getMidiPath(), midiBefore);
}

TEST_F (MainComponentFilesTest, MidiOpensWithItsMasteredAudioOrFallsBackToTheDryPreview)
{
    // The render report names audio that is gone; the twin beside the file is found instead.
    const auto withTwin = song ("song.mid");
    temp.getChildFile ("song_render_report.json")
        .replaceWithText (R"({"outputs": {"audio": "/gone/song_master.wav"}, "key": "D", "renderer_path": "/r/fluid.sf2"})");
    const auto twin = testsupport::writeSineWav (temp.getChildFile ("song.wav"), 0.3f, 1.0);

    open (withTwin);

    EXPECT_EQ (component.getStatusText(), "Loaded backend mastered reference: song.wav");
    EXPECT_EQ (appState.getMidiPath(), withTwin.getFullPathName());
    EXPECT_EQ (appState.getAudioPath(), twin.getFullPathName());
    EXPECT_EQ (appState.getKey(), "D");
    EXPECT_EQ (component.getGeneration().getSongFacts().midiPath, withTwin.getFullPathName());
    EXPECT_EQ (midiTrackCount (appState.getProjectState()), 2);
    EXPECT_EQ (engine.getPlayback().getLoadedAudioFilePath(), twin.getFullPathName());

    const auto dry = song ("alone.midi");
    settle();
    open (dry);

    EXPECT_EQ (component.getStatusText(), "Loaded dry/unmastered MIDI preview/fallback: alone.midi (no live FX/mastering)");
    EXPECT_EQ (appState.getMidiPath(), dry.getFullPathName());
    EXPECT_TRUE (appState.getAudioPath().isEmpty());
    EXPECT_EQ (juce::roundToInt (engine.getTransport().getBpm()), 100) << "the file's own tempo";
    testsupport::writeSnapshot (component, "main_open_dry_midi");
}

TEST_F (MainComponentFilesTest, AudioFileFromTheFilesPanelTakesTempoFromItsMidiTwinOnlyInRange)
{
    struct Case
    {
        int reportTempo;
        int expectedTempo;
    };
    const Case cases[] = { { 96, 96 }, { 300, 111 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.reportTempo);
        engine.getPlayback().setBpm (111.0);
        const auto name = "beat" + juce::String (c.reportTempo);
        const auto midi = song (name + ".mid");
        temp.getChildFile (name + "_render_report.json")
            .replaceWithText ("{\"prompt\": \"warm keys\", \"key\": \"Eb\", \"prompt_meta\": {\"bpm\": "
                              + juce::String (c.reportTempo) + "}}");
        const auto audio = testsupport::writeSineWav (temp.getChildFile (name + ".WAV"), 0.3f, 1.0);

        openFromFilesPanel (audio);

        EXPECT_EQ (component.getStatusText(), "Loaded audio file/reference: " + name + ".WAV");
        EXPECT_EQ (appState.getMidiPath(), midi.getFullPathName());
        EXPECT_EQ (appState.getAudioPath(), audio.getFullPathName());
        EXPECT_EQ (appState.getKey(), "Eb");
        EXPECT_EQ (juce::roundToInt (engine.getTransport().getBpm()), c.expectedTempo);
        EXPECT_EQ (component.getGeneration().getWorkflow().getLastPrompt(), "warm keys");
    }
}

// An opened file is announced: the mixer, the reference switch, the take lanes and the window follow
// it, and the project counts as saved once the open's own notices are handled.
TEST_F (MainComponentFilesTest, TheMixerTheReferenceAndTheTakeLanesFollowAnOpenedFile)
{
    const auto midi = song ("song.mid");
    const auto master = testsupport::writeSineWav (temp.getChildFile ("song.wav"), 0.3f, 1.0);
    auto& mixer = *component.getMixer();
    auto& project = appState.getProjectState();

    struct Step
    {
        juce::File file;
        bool fromFilesPanel;
        juce::String status;
    };
    const Step steps[] = { { midi, false, "Loaded backend mastered reference: song.wav" },
                           { master, true, "Loaded audio file/reference: song.wav" } };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.status);
        const auto changesBefore = component.getContentChangeCounter();

        if (step.fromFilesPanel)
            openFromFilesPanel (step.file);
        else
            open (step.file);

        EXPECT_EQ (component.getStatusText(), step.status);
        EXPECT_EQ (component.getContentChangeCounter(), changesBefore + 1);
        EXPECT_TRUE (component.getMidiRefresh().isHeld()) << "the open's own edits rebuild nothing meanwhile";
        EXPECT_EQ (mixer.getStripCount(), midiTrackCount (project));
        EXPECT_EQ (project.getMixer().getPreferLiveMix(), engine.getPlayback().isMidiSequenceMode());
        EXPECT_TRUE (component.getMasterReferenceSwitch().isMasterActive());
        EXPECT_TRUE (mixer.isMasterReferenceMode());
        EXPECT_TRUE (component.getTakeLanePanel()->getLanes().empty());
        EXPECT_FALSE (component.isToolPanelShowing (MainComponent::takeLanesDock));

        settle();
        EXPECT_FALSE (component.getMidiRefresh().isHeld());
        EXPECT_FALSE (appState.hasUnsavedChanges());
    }

    EXPECT_EQ (mixer.getStripCount(), 2) << "the audio file keeps the song's tracks";
}

TEST_F (MainComponentFilesTest, UndecodableAudioAndOtherFilesSayWhatHappened)
{
    const auto good = testsupport::writeSineWav (temp.getChildFile ("good.wav"), 0.3f, 1.0);
    openFromFilesPanel (good);
    const auto broken = temp.getChildFile ("broken.wav");
    broken.replaceWithText ("not audio");

    openFromFilesPanel (broken);
    EXPECT_EQ (component.getStatusText(), "Failed to load audio file: broken.wav");
    EXPECT_EQ (engine.getPlayback().getLoadedAudioFilePath(), good.getFullPathName()) << "the previous content keeps playing";

    // A file nothing loads says so and leaves the song as it was.
    for (const auto* name : { "notes.txt", "x.oga" })
    {
        SCOPED_TRACE (name);
        const auto other = temp.getChildFile (name);
        other.replaceWithText ("hello");
        const auto before = component.getContentChangeCounter();
        open (other);
        EXPECT_EQ (component.getStatusText(), "Cannot open " + juce::String (name)
                                                  + ": not a project (.hxv), MIDI file or audio file (WAV, AIFF, FLAC, MP3, OGG)");
        EXPECT_EQ (component.getContentChangeCounter(), before);
        EXPECT_EQ (engine.getPlayback().getLoadedAudioFilePath(), good.getFullPathName());
    }
}

TEST_F (MainComponentFilesTest, DroppedAndRecentFilesOpenLikeTheOpenDialog)
{
    const auto midi = song ("dropped.mid");
    EXPECT_TRUE (component.isInterestedInFileDrag ({ midi.getFullPathName() }));

    component.filesDropped ({ "relative/thing.mid", temp.getChildFile ("missing.mid").getFullPathName(),
                              midi.getFullPathName() },
                            10, 10);

    EXPECT_EQ (appState.getMidiPath(), midi.getFullPathName());
    EXPECT_EQ (midiTrackCount (appState.getProjectState()), 2);

    const auto other = song ("recent.mid");
    auto& files = *component.getWorkspace()->getFilesPanel();
    component.getWorkspace()->setStudioFolder (temp.getFolder());
    ASSERT_TRUE (testsupport::runUntil ([&] { return files.getNumVisibleEntries() > 0; }));
    int row = 0;

    while (files.getVisibleEntry (row).file != other && row < files.getNumVisibleEntries())
        ++row;

    files.activateRow (row);
    EXPECT_EQ (appState.getMidiPath(), other.getFullPathName());
    EXPECT_TRUE (component.getStatusText().startsWith ("Loaded dry/unmastered MIDI preview/fallback: recent.mid"));
}

TEST_F (MainComponentFilesTest, AnAudioFileOpenedOnAnEmptySessionIsImportedUnlessItIsARenderedMix)
{
    const auto drums = testsupport::writeSineWav (temp.getChildFile ("drums.wav"), 0.3f, 0.5);
    open (drums);
    ASSERT_TRUE (testsupport::runUntil (
        [this] { return component.getStatusText() == "Imported 'drums.wav' onto new Audio Track (project preserved)"; },
        20000)) << component.getStatusText();
    EXPECT_FALSE (engine.getPlayback().isAudioFileLoaded());
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus()) << "no question on an empty session";

    // Missing files and folders are ignored.
    open (temp.getChildFile ("gone.wav"));
    open (temp.getFolder());
    EXPECT_EQ (component.getStatusText(), "Imported 'drums.wav' onto new Audio Track (project preserved)");
}

TEST_F (MainComponentFilesTest, AMasterFileOpenedOnAnEmptySessionIsAuditionedAndLaterFilesAsk)
{
    component.getGeneration().getWorkflow().setOutputFolder (temp.getChildFile ("output"));
    const auto master = testsupport::writeSineWav (temp.getChildFile ("beat_master.wav"), 0.3f, 0.5);
    open (master);
    EXPECT_EQ (component.getStatusText(), "Auditioning Master Reference: beat_master.wav");
    EXPECT_EQ (engine.getPlayback().getLoadedAudioFilePath(), master.getFullPathName());
    EXPECT_FALSE (engine.getPlayback().isMidiSequenceMode());
    EXPECT_FALSE (appState.getProjectState().getMixer().getPreferLiveMix());

    // Now there is a session: the file brings up the keep / import / audition menu.
    const auto vocal = testsupport::writeSineWav (temp.getChildFile ("vocal.wav"), 0.3f, 0.5);
    open (vocal);
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    EXPECT_EQ (component.getStatusText(), "Auditioning Master Reference: beat_master.wav");

    component.getFiles().audioOpenMenuChosen (0, vocal); // dismissed
    EXPECT_EQ (component.getStatusText(), "Auditioning Master Reference: beat_master.wav");

    component.getFiles().audioOpenMenuChosen (2, vocal);
    ASSERT_TRUE (testsupport::runUntil (
        [this] { return component.getStatusText() == "Imported 'vocal.wav' onto new Audio Track (project preserved)"; },
        20000)) << component.getStatusText();
    EXPECT_EQ (engine.getPlayback().getLoadedAudioFilePath(), master.getFullPathName()) << "the reference stays";
    bool copied = false;

    for (const auto& track : appState.getProjectState().getMixerNode())
        for (const auto& clips : track)
            for (const auto& clip : clips)
                if (clip.hasType (Project::IDs::AUDIO_CLIP))
                    copied = copied || juce::File (clip.getProperty (Project::IDs::path).toString()).getParentDirectory().getFileName() == "imports";

    EXPECT_TRUE (copied) << "choice 2 copies into the imports folder";
    EXPECT_TRUE (temp.getChildFile ("output/imports/vocal.wav").existsAsFile());

    component.getFiles().audioOpenMenuChosen (3, vocal);
    EXPECT_EQ (component.getStatusText(), "Auditioning Master Reference: vocal.wav");
    EXPECT_EQ (engine.getPlayback().getLoadedAudioFilePath(), vocal.getFullPathName());

    const auto broken = temp.getChildFile ("broken_master.wav");
    ASSERT_TRUE (broken.replaceWithText ("not audio"));
    component.auditionMasterReference (broken);
    EXPECT_EQ (component.getStatusText(), "Failed to load Master Reference: broken_master.wav");
}

TEST_F (MainComponentFilesTest, ALargeMidiFileIsReadOffTheMessageThreadAndADamagedOneChangesNothing)
{
    open (song ("first.mid"));
    auto& project = appState.getProjectState();
    ASSERT_EQ (midiTrackCount (project), 2);

    // 8000 bars: large enough to be read on a worker.
    const auto large = testsupport::writeMidiSong (temp.getChildFile ("large.mid"),
                                                   { { "Bass", 0, 33 }, { "Keys", 1, 4 }, { "Drums", 9, 0 } }, 8000, 92.0);
    ASSERT_TRUE (Project::importsInBackground (large));

    const auto damaged = temp.getChildFile ("damaged.mid");
    {
        juce::MemoryBlock bytes;
        bytes.append ("MThd\0\0\0\6\0\1\0\1\1\340MTrk\177\377\377\377", 22);
        bytes.setSize (400 * 1024, true);
        damaged.replaceWithData (bytes.getData(), bytes.getSize());
    }

    struct Case
    {
        const char* name;
        std::function<void (const juce::File&)> openIt;
    };

    const Case routes[] = {
        { "the Open dialog", [this] (const juce::File& f) { open (f); } },
        { "the files panel", [this] (const juce::File& f) { openFromFilesPanel (f); } },
    };

    for (const auto& route : routes)
    {
        SCOPED_TRACE (route.name);
        settle();
        open (song ("first.mid"));
        ASSERT_EQ (midiTrackCount (project), 2);
        settle();
        // The transport bar notices a newly loaded song on its own tick, which must not come after
        // the next open's outcome and write over it.
        ASSERT_TRUE (testsupport::runUntil ([&]
                                            {
                                                const auto shown = component.getTransportBar()->getStatusText();
                                                return shown.startsWith ("Dry/unmastered MIDI preview loaded")
                                                       || shown.startsWith ("Loaded dry/unmastered MIDI");
                                            }))
            << component.getTransportBar()->getStatusText();

        // The open returns at once; the project changes only once the file has been read.
        route.openIt (damaged);
        EXPECT_TRUE (component.getStatusText().startsWith ("Importing damaged.mid")) << component.getStatusText();
        ASSERT_TRUE (testsupport::runUntil ([&] { return component.getStatusText().startsWith ("Failed"); }, 60000));
        EXPECT_TRUE (component.getStatusText().startsWith ("Failed to open MIDI: damaged.mid: ")) << component.getStatusText();
        EXPECT_GT (component.getStatusText().length(), juce::String ("Failed to open MIDI: damaged.mid: ").length());
        EXPECT_EQ (midiTrackCount (project), 2);
        EXPECT_NE (component.getGeneration().getSongFacts().midiPath, damaged.getFullPathName());
        // The transport bar shortens a long message.
        EXPECT_TRUE (component.getTransportBar()->getStatusText().startsWith ("Failed to open MIDI: damaged.mid"))
            << component.getTransportBar()->getStatusText();
        const bool first = &route == &routes[0];

        if (first)
            testsupport::writeSnapshot (component, "main_open_damaged_midi");

        route.openIt (large);
        EXPECT_TRUE (component.getStatusText().startsWith ("Importing large.mid")) << component.getStatusText();

        if (first)
            testsupport::writeSnapshot (component, "main_importing_large_midi");

        EXPECT_EQ (midiTrackCount (project), 2);
        ASSERT_TRUE (testsupport::runUntil ([&] { return midiTrackCount (project) == 3; }, 60000));
        EXPECT_EQ (component.getStatusText(), "Loaded dry/unmastered MIDI preview/fallback: large.mid (no live FX/mastering)");
        EXPECT_EQ (appState.getMidiPath(), large.getFullPathName());
        EXPECT_EQ (juce::roundToInt (engine.getTransport().getBpm()), 92) << "the file's own tempo";
        EXPECT_TRUE (engine.getMidiPlayer().isLoaded());
        EXPECT_EQ (project.tree.getChildWithName (Project::IDs::NOTES).getNumChildren(), 3 * 8000 * 4);
        EXPECT_TRUE (testsupport::runUntil (
            [&] { return component.getTransportBar()->getStatusText().startsWith ("Loaded dry/unmastered MIDI"); }))
            << component.getTransportBar()->getStatusText();

        if (first)
            testsupport::writeSnapshot (component, "main_open_large_midi");
    }

    // A file opened while a large one is still read stands; the first one never lands over it. The
    // second read takes as long as the first, so a late first result would come before it ends.
    const auto later = testsupport::writeMidiSong (temp.getChildFile ("later.mid"), { { "Organ", 2, 16 } }, 12000, 120.0);
    open (large);
    ASSERT_TRUE (component.getStatusText().startsWith ("Importing large.mid"));
    open (later);
    ASSERT_TRUE (testsupport::runUntil ([&] { return appState.getMidiPath() == later.getFullPathName(); }, 60000));
    // The bar says what became of the open on its own tick.
    EXPECT_TRUE (testsupport::runUntil ([&] { return ! component.getTransportBar()->getStatusText().startsWith ("Importing"); }))
        << component.getTransportBar()->getStatusText();
    ASSERT_TRUE (testsupport::handlePostedMessages());
    EXPECT_EQ (midiTrackCount (project), 1);
    EXPECT_EQ (appState.getMidiPath(), later.getFullPathName());
    EXPECT_FALSE (component.getTransportBar()->getStatusText().startsWith ("Importing"));

    // The same when what opens next is read at once: the large song, read in well under a second,
    // must not land in the seconds after.
    open (large);
    ASSERT_TRUE (component.getStatusText().startsWith ("Importing large.mid"));
    open (song ("first.mid"));
    ASSERT_EQ (midiTrackCount (project), 2);
    ASSERT_TRUE (supersededOpensHaveEnded());
    EXPECT_EQ (midiTrackCount (project), 2);
    EXPECT_EQ (appState.getMidiPath(), temp.getChildFile ("first.mid").getFullPathName());
}

// A song long and dense enough to be read in the background opens whole: the engine plays all of
// it and the clock counts to its end, where it used to get the notes of the song before it (a
// 2-second song whose export was 3 s).
TEST (MainComponentFilesLongSong, ALongSongReadInTheBackgroundPlaysWhole)
{
    testsupport::TempFolder temp;
    AppState appState { temp.getChildFile ("settings.xml") };
    hxv::AudioEngine engine;
    enginetest::prepareHeadless (engine);
    MainComponent component { appState, engine, testsupport::offlineBackend (temp.getFolder()) };

    // 56 minutes at 120 BPM, a short note every few beats: more than is read in place.
    constexpr int ppq = 480, count = 40000;
    constexpr double seconds = 56.0 * 60.0;
    const int lastTick = (int) (seconds * 2.0 * ppq) - ppq;
    std::vector<testsupport::SmfEvent> notes { testsupport::smfProgram (0, 33) };

    for (int i = 0; i < count; ++i)
    {
        const int tick = (int) ((juce::int64) i * lastTick / (count - 1));
        notes.push_back (testsupport::smfNoteOn (tick, 40 + i % 12, 100));
        notes.push_back (testsupport::smfNoteOff (tick + lastTick / count / 2, 40 + i % 12));
    }

    const auto bytes = testsupport::smfBytes (1, ppq, { { testsupport::smfTempo (0, 120.0) }, notes });
    const auto file = temp.getChildFile ("long.mid");
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    ASSERT_TRUE (Project::importsInBackground (file));

    component.getTransportBar()->handleOpenDialogResult (file);
    const auto noteCount = [&] { return appState.getProjectState().getTree().getChildWithName (Project::IDs::NOTES).getNumChildren(); };
    ASSERT_TRUE (testsupport::runUntil ([&] { return noteCount() == count; }, 60000)) << component.getStatusText();

    EXPECT_NEAR (engine.getPlayback().getTotalLength(), seconds, 0.5);
    EXPECT_EQ (engine.getMidiPlayer().getNumEvents(), hxv::PlaySequence::fromMidiFile (appState.getProjectState().getMidiFiles().buildMidiSequences())->events.size());
    EXPECT_TRUE (testsupport::runUntil ([&] { return component.getTransportBar()->totalTimeLabel.getText() == "/ 56:00"; }, 30000))
        << component.getTransportBar()->totalTimeLabel.getText();
}

namespace
{
/** The General MIDI font's read held until the test lets it go, as a big font's read takes seconds. */
class MainComponentFontLoadTest : public MainComponentFilesTest
{
protected:
    void holdTheFontsRead()
    {
        engine.getInstruments().setDefaultSoundFontReader (
            [release = release] (hxv::SoundFontPlayer& player, const juce::String& path, const std::atomic<bool>& exitFlag)
            {
                const auto deadline = juce::Time::getMillisecondCounterHiRes() + 120000.0;

                while (! release->load() && ! exitFlag.load() && juce::Time::getMillisecondCounterHiRes() < deadline)
                    juce::Thread::sleep (2);

                return player.loadFromFile (path, &exitFlag);
            });
        engine.getInstruments().startDefaultSoundFontLoad();
    }

    /** The open returns, the window answers and the song waits until the font is in; then it lands
        with its tracks on the font's programs. */
    void expectTheOpenWaitsForTheFont (const juce::File& file, const std::function<bool()>& landed,
                                       const std::function<void()>& meanwhile = {})
    {
        auto& project = appState.getProjectState();
        ASSERT_FALSE (landed());

        open (file);
        bool later = false;
        juce::MessageManager::callAsync ([&later] { later = true; });
        ASSERT_TRUE (testsupport::runUntil ([&] { return later && component.getStatusText().contains ("waiting"); }))
            << component.getStatusText();
        EXPECT_FALSE (release->load());
        EXPECT_EQ (component.getStatusText(), "Opening " + file.getFileName() + ": waiting for the General MIDI font to load");
        EXPECT_FALSE (landed());

        if (meanwhile != nullptr)
            meanwhile();

        release->store (true);
        ASSERT_TRUE (testsupport::runUntil (landed, 20000));
        EXPECT_EQ (midiTrackCount (project), 2);
        EXPECT_TRUE (engine.getInstruments().isDefaultSoundFontLoaded());
        EXPECT_FALSE (component.getStatusText().contains ("waiting")) << component.getStatusText();

        for (const int slot : { 0, 9 })
        {
            SCOPED_TRACE (slot);
            ASSERT_TRUE (testsupport::runUntil (
                [&]
                {
                    const auto* s = engine.getSlots().getTrackSlot (slot);
                    return s != nullptr && s->getInstrumentKind() == hxv::InstrumentKind::soundFont;
                }));
        }
    }

    /** Written by a state of its own, so this window's font is still unread. */
    juce::File savedProject()
    {
        const auto saved = temp.getChildFile ("session.hxv");
        AppState writer { temp.getChildFile ("writer.xml") };
        writer.getProjectState().applyMidiImport (Project::readMidiImport (song ("song.mid")));
        EXPECT_TRUE (writer.saveProject (saved));
        return saved;
    }

    std::shared_ptr<std::atomic<bool>> release = std::make_shared<std::atomic<bool>> (false);
};
} // namespace

TEST_F (MainComponentFontLoadTest, AMidiFileOpenedWhileTheFontLoadsWaitsForItWithTheWindowAnswering)
{
    if (hxv::findDefaultSoundFontFile() == juce::File())
        GTEST_SKIP() << "no General MIDI font on this machine";

    const auto file = song ("song.mid");
    holdTheFontsRead();
    expectTheOpenWaitsForTheFont (file, [&] { return appState.getMidiPath() == file.getFullPathName(); });
}

TEST_F (MainComponentFontLoadTest, AProjectOpenedWhileTheFontLoadsWaitsForItWithTheWindowAnswering)
{
    if (hxv::findDefaultSoundFontFile() == juce::File())
        GTEST_SKIP() << "no General MIDI font on this machine";

    const auto saved = savedProject();
    holdTheFontsRead();
    expectTheOpenWaitsForTheFont (saved, [&] { return appState.currentFile == saved.getFullPathName(); });
}

TEST_F (MainComponentFontLoadTest, ASongOpenedWhileAProjectWaitsForTheFontStandsAndTheProjectNeverLands)
{
    if (hxv::findDefaultSoundFontFile() == juce::File())
        GTEST_SKIP() << "no General MIDI font on this machine";

    const auto saved = savedProject();
    const auto second = song ("second.mid");
    holdTheFontsRead();
    expectTheOpenWaitsForTheFont (saved, [&] { return appState.getMidiPath() == second.getFullPathName(); },
                                  [&] { open (second); });
    ASSERT_TRUE (supersededOpensHaveEnded());
    EXPECT_NE (appState.currentFile, saved.getFullPathName());
}
