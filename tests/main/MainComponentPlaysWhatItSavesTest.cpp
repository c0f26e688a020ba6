#include "main/MainComponent.h"

#include "../instruments/SampleFiles.h"
#include "engine/AudioEngine.h"
#include "main/instruments/InstrumentsArea.h"
#include "main/instruments/TrackInstrumentAdvice.h"
#include "engine/EngineTestSupport.h"
#include "main/EngineMidiRefresh.h"
#include "library/InstrumentCatalog.h"
#include "main/LiveMixOracle.h"
#include "main/MainComponentTestSupport.h"
#include "main/files/FilesArea.h"
#include "main/files/WavBounce.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "project/ProjectTree.h"
#include "state/AppState.h"
#include "support/DisplayInput.h"
#include "support/FileDialogAnswer.h"
#include "support/Sf2Builder.h"
#include "support/PostedMessages.h"
#include "support/ShownMenus.h"
#include "support/TestSupport.h"
#include "ui/PostedMessages.h"
#include "ui/arrangement/ArrangementView.h"
#include "ui/arrangement/TrackHeaderComponent.h"
#include "ui/arrangement/TrackLaneContent.h"
#include "ui/arrangement/TrackListComponent.h"
#include "ui/transport/TransportComponent.h"
#include "ui/workspace/VisualizationPanel.h"
#include "util/RegularFile.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <atomic>
#include <cmath>
#include <functional>

using testsupport::runUntil;

// What the window plays is what it saves: a new song plays the tempo a reopened copy plays, a save
// or an export leaves the undo list to the user's own gestures, and a MIDI clip edit reaches the
// engine once.
namespace
{
namespace IDs = Project::IDs;

constexpr int keysTrack = 1;

/** A sample on a slow disk: the first reader to reach it waits, through the readers' test hook,
    until the test hands it over. */
class HeldSample
{
public:
    explicit HeldSample (const juce::File& file) : path (file)
    {
        current = this;
        util::setFileReadHookForTests (&HeldSample::reading);
    }

    ~HeldSample()
    {
        util::setFileReadHookForTests (nullptr);
        release.signal();
        current = nullptr;
    }

    bool isBeingRead() const { return opened.load(); }
    void handOver() { release.signal(); }

private:
    static void reading (const juce::File& file)
    {
        auto* held = current.load();

        if (held == nullptr || file != held->path || held->opened.exchange (true))
            return;

        held->release.wait (120000);
    }

    static inline std::atomic<HeldSample*> current { nullptr };
    juce::File path;
    juce::WaitableEvent release { true };
    std::atomic<bool> opened { false };
};

/** A fresh start of the window on a display of its own, as a new user meets it: no project was
    opened or reset after the window came up. */
class MainComponentPlaysWhatItSavesOnItsOwnDisplay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (input.isAvailable());
        enginetest::prepareHeadless (engine, 44100.0);
        window = std::make_unique<MainComponent> (appState, engine, testsupport::offlineBackend (temp.getFolder()));
        testsupport::showAtDefaultSizeOnTheDisplay (*window, 300);

        // A short line on the keys track, played within two seconds.
        for (int step = 0; step < 4; ++step)
            project().getNotes().addNote (60 + step * 2, step * 0.5, 0.45, 100, keysTrack);

        project().getUndoManager().clearUndoHistory();
        ASSERT_TRUE (testsupport::LiveMixOracle::settled (*window, appState, engine));
    }

    void TearDown() override { window = nullptr; }

    Project::ProjectState& project() { return appState.getProjectState(); }
    VisualizationPanel& workspace() { return *window->getWorkspace(); }
    UI::TrackHeaderComponent& header (int track)
    {
        return *workspace().getArrangementView()->getTrackList().getTrackHeader (track);
    }

    bool clipMuted() const
    {
        const auto clips = appState.getProjectState().getNotes().getMidiClips (keysTrack);
        return ! clips.empty() && clips.front().muted;
    }

    bool midiSettled()
    {
        return runUntil ([&] { return ! window->getMidiRefresh().isPosted() && ! window->getMidiRefresh().isPending(); },
                         30000);
    }

    /** Ctrl+Z with the pointer resting on the status line, away from any text field. */
    void pressUndo()
    {
        input.click (workspace().getStatusLabel());
        input.pressKey (XK_z, true);
    }

    testsupport::TempFolder temp;
    AppState appState { temp.getChildFile ("settings.xml") };
    hxv::AudioEngine engine;
    std::unique_ptr<MainComponent> window;
    testsupport::DisplayInput input;
};
} // namespace

// A new song with no tempo of its own plays the tempo the transport shows, and the copy saved and
// opened again plays the same, to the sample.
TEST_F (MainComponentPlaysWhatItSavesOnItsOwnDisplay, ANewSongPlaysWhatItsReopenedCopyPlays)
{
    testsupport::LiveMixOracle oracle (*window, appState, engine, temp.getChildFile ("oracle"));
    const auto first = oracle.check ("new song");
    EXPECT_EQ (first.problem, "") << "the running window plays another song than the one it saved";
    ASSERT_GT (first.live.getNumSamples(), 0);
    EXPECT_EQ (juce::roundToInt (project().getGeneration().getBpm (0.0)), appState.getBpm())
        << "the song plays the tempo shown";

    // Saved once, the song plays on as it did.
    const auto again = oracle.check ("new song saved");
    EXPECT_EQ (testsupport::LiveMixOracle::differenceBetween (first.live, again.live, engine.getDevice().getSampleRate()), "")
        << "the save changed what plays";
    testsupport::writeSnapshot (*window, "MainComponentPlaysWhatItSaves_NewSong");
}

// A save, an export and the like are no steps of the user's: Ctrl+Z right after one takes back
// the user's last gesture, and the status line names it.
TEST_F (MainComponentPlaysWhatItSavesOnItsOwnDisplay, ASaveOrAnExportLeavesCtrlZToTheUsersLastGesture)
{
    SCOPED_TRACE (input.hasWindowManager() ? "with a window manager" : "without a window manager");
    const auto saved = temp.getChildFile ("songs/first.hxv");
    ASSERT_TRUE (saved.getParentDirectory().createDirectory());

    struct NonGesture
    {
        const char* name;
        std::function<void()> make;
    };
    int exports = 0;
    const NonGesture nonGestures[] = {
        { "Save As to a chosen file", [&] { window->getFiles().handleSaveChooserResult (saved, ".hxv", {}); } },
        { "Ctrl+S on the saved project", [&]
          {
              input.click (workspace().getStatusLabel());
              input.pressKey (XK_s, true);
              runUntil ([&] { return window->getStatusText().startsWith ("Saved project"); }, 30000);
          } },
        { "a Live Mix export", [&]
          {
              const auto file = temp.getChildFile ("export-" + juce::String (++exports) + ".wav");
              window->getFiles().bounceTargetChosen (WavBounce::Kind::liveMix, file);
              runUntil ([&] { return window->getStatusText().startsWith ("Exported")
                                     || window->getStatusText().startsWith ("Failed"); },
                        60000);
          } },
    };

    for (const auto& nonGesture : nonGestures)
    {
        SCOPED_TRACE (nonGesture.name);
        project().getUndoManager().clearUndoHistory();
        auto& mute = header (keysTrack).muteButton;
        ASSERT_TRUE (mute.isShowing());
        input.click (mute);
        ASSERT_TRUE (runUntil (
            [&] { return (bool) project().getTracks().getTrack (keysTrack).getProperty (IDs::mute, false); },
            30000));
        const auto gesture = project().getUndoManager().getUndoDescription();
        ASSERT_TRUE (gesture.isNotEmpty());

        nonGesture.make();
        EXPECT_EQ (project().getUndoManager().getUndoDescription(), gesture) << "the undo list gained a step";

        pressUndo();
        EXPECT_FALSE ((bool) project().getTracks().getTrack (keysTrack).getProperty (IDs::mute, false))
            << "Ctrl+Z took the mute back";
        EXPECT_EQ (window->getStatusText(), "Undo " + gesture);
        EXPECT_FALSE (project().getUndoManager().canUndo()) << project().getUndoManager().getUndoDescription();

        // What the save wrote beside the mute stays: the song's tempo and words are the same.
        auto generationNow = project().getTree().getChildWithName (IDs::GENERATION);
        EXPECT_EQ ((double) generationNow.getProperty (IDs::bpm), (double) appState.getBpm());
    }

    testsupport::writeSnapshot (*window, "MainComponentPlaysWhatItSaves_UndoAfterSave");
}

// A MIDI clip muted from its menu in the arrangement reaches the engine once, through the road the
// project tree takes to it, and is heard; its Ctrl+Z too.
TEST_F (MainComponentPlaysWhatItSavesOnItsOwnDisplay, AMidiClipMutedFromItsMenuIsOneEngineUpdateAndIsHeard)
{
    SCOPED_TRACE (input.hasWindowManager() ? "with a window manager" : "without a window manager");
    testsupport::LiveMixOracle oracle (*window, appState, engine, temp.getChildFile ("oracle"));
    const auto before = oracle.exportLiveMix (*window, "clip before");
    ASSERT_GT (before.getMagnitude (0, before.getNumSamples()), 0.01f) << "the keys are heard";

    auto* lane = workspace().getArrangementView()->getLaneComponent (keysTrack);
    ASSERT_NE (lane, nullptr);
    const auto clips = project().getNotes().getMidiClips (keysTrack);
    ASSERT_EQ (clips.size(), 1u);
    const auto bounds = lane->getMidiClipBounds (clips.front(), 0.0);
    ASSERT_TRUE (lane->isShowing());
    // Near the clip's start: the clip runs on past the lanes' visible width.
    const juce::Point<int> inClip { juce::roundToInt (bounds.getX()) + 40, juce::roundToInt (bounds.getCentreY()) };

    struct Edit
    {
        const char* name;
        std::function<void()> make;
        bool mutedAfter;
    };
    const Edit edits[] = {
        { "Mute Clip from the clip's menu", [&]
          {
              input.rightClick (*lane, inClip);
              ASSERT_TRUE (testsupport::waitForShownMenu());
              auto* item = testsupport::findShownMenuItem ("Mute Clip");
              ASSERT_NE (item, nullptr) << testsupport::shownMenuItems().joinIntoString (" | ");
              input.click (*item);
              runUntil ([] { return testsupport::shownMenuItems().isEmpty(); });
          },
          true },
        { "Ctrl+Z", [&] { pressUndo(); }, false },
    };

    for (const auto& edit : edits)
    {
        SCOPED_TRACE (edit.name);
        ASSERT_TRUE (midiSettled());
        ASSERT_TRUE (testsupport::handlePostedMessages());
        const int updates = engine.getPlayback().getLiveMidiUpdateCount();

        edit.make();
        ASSERT_TRUE (runUntil ([&] { return clipMuted() == edit.mutedAfter; },
                               30000));
        ASSERT_TRUE (midiSettled());
        // A second road, were there one, would have been posted by the edit and run before this.
        ASSERT_TRUE (testsupport::handlePostedMessages());
        EXPECT_EQ (engine.getPlayback().getLiveMidiUpdateCount(), updates + 1) << "the clip edit reached the engine more than once";

        const auto heard = oracle.exportLiveMix (*window, edit.name);
        if (edit.mutedAfter)
            EXPECT_LT (heard.getMagnitude (0, heard.getNumSamples()), 1.0e-4f) << "the muted clip is still heard";
        else
            EXPECT_EQ (testsupport::LiveMixOracle::differenceBetween (before, heard, engine.getDevice().getSampleRate()), "");
    }

    testsupport::writeSnapshot (*window, "MainComponentPlaysWhatItSaves_ClipMuted");
}

// Opening a file is no step of the user's: an old JSON project or a MIDI file opens with nothing to
// undo, and Ctrl+Z after it leaves the song's words and tempo as the file gave them.
TEST_F (MainComponentPlaysWhatItSavesOnItsOwnDisplay, AnOpenedFileLeavesNothingToUndo)
{
    const auto folder = temp.getChildFile ("opened");
    ASSERT_TRUE (folder.createDirectory());

    const auto oldProject = folder.getChildFile ("old.hxv");
    ASSERT_TRUE (oldProject.replaceWithText (R"({"prompt": "an old song", "bpm": 100, "key": "D", "genre": "lofi"})"));

    const auto midi = folder.getChildFile ("song.mid");
    {
        juce::MidiMessageSequence tempo, notes;
        tempo.addEvent (juce::MidiMessage::tempoMetaEvent (juce::roundToInt (60000000.0 / 100.0)), 0.0);
        notes.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0.0);
        notes.addEvent (juce::MidiMessage::noteOff (1, 60), 480.0);
        juce::MidiFile file;
        file.setTicksPerQuarterNote (480);
        file.addTrack (tempo);
        file.addTrack (notes);
        juce::FileOutputStream out (midi);
        ASSERT_TRUE (out.openedOk() && file.writeTo (out, 1));
    }

    struct Opened
    {
        const char* name;
        juce::File file;
        const char* statusStart;
    };
    const Opened files[] = {
        { "an old JSON project", oldProject, "Opened project" },
        { "a MIDI file", midi, "Loaded" },
    };

    for (const auto& opened : files)
    {
        SCOPED_TRACE (opened.name);
        appState.modified = false;
        project().setDirty (false);
        window->setStatusText ({});

        window->getFiles().openFile (opened.file);
        ASSERT_TRUE (runUntil ([&] { return window->getStatusText().startsWith (opened.statusStart); }, 30000))
            << window->getStatusText();
        // Whatever the open posted has run once the song has settled and a later message arrives.
        ASSERT_TRUE (testsupport::LiveMixOracle::settled (*window, appState, engine));
        ASSERT_TRUE (testsupport::handlePostedMessages());
        EXPECT_FALSE (project().getUndoManager().canUndo()) << project().getUndoManager().getUndoDescription();

        pressUndo();
        EXPECT_TRUE (runUntil ([&] { return window->getStatusText() == "Nothing to undo"; })) << window->getStatusText();
        EXPECT_EQ (juce::roundToInt (project().getGeneration().getBpm (0.0)), 100)
            << "the song keeps the file's tempo";
    }
}

// A MIDI file's channel without a program plays the voice its header names, in the window as in a
// copy saved and opened again.
TEST_F (MainComponentPlaysWhatItSavesOnItsOwnDisplay, AChannelWithoutAProgramPlaysTheVoiceItsHeaderNames)
{
    const auto midi = temp.getChildFile ("voices.mid");
    {
        juce::MidiMessageSequence tempo, piano, plain;
        tempo.addEvent (juce::MidiMessage::tempoMetaEvent (juce::roundToInt (60000000.0 / 120.0)), 0.0);
        piano.addEvent (juce::MidiMessage::programChange (1, 0), 0.0);

        for (int beat = 0; beat < 4; ++beat)
        {
            piano.addEvent (juce::MidiMessage::noteOn (1, 60 + beat, (juce::uint8) 100), beat * 480.0);
            piano.addEvent (juce::MidiMessage::noteOff (1, 60 + beat), beat * 480.0 + 400.0);
            plain.addEvent (juce::MidiMessage::noteOn (2, 48 + beat, (juce::uint8) 100), beat * 480.0);
            plain.addEvent (juce::MidiMessage::noteOff (2, 48 + beat), beat * 480.0 + 400.0);
        }

        juce::MidiFile file;
        file.setTicksPerQuarterNote (480);
        file.addTrack (tempo);
        file.addTrack (piano);
        file.addTrack (plain);
        juce::FileOutputStream out (midi);
        ASSERT_TRUE (out.openedOk() && file.writeTo (out, 1));
    }

    appState.modified = false; // nothing to ask about before the file replaces the song
    project().setDirty (false);
    window->getFiles().openFile (midi);
    ASSERT_TRUE (runUntil ([&] { return appState.getMidiPath() == midi.getFullPathName() && engine.getPlayback().isMidiSequenceLoaded(); }, 30000))
        << window->getStatusText();

    testsupport::LiveMixOracle oracle (*window, appState, engine, temp.getChildFile ("oracle"));
    const auto check = oracle.check ("opened");
    EXPECT_EQ (check.problem, juce::String()) << "the window plays what its reopened copy plays";

    auto& list = workspace().getArrangementView()->getTrackList();
    for (int i = 0; i < list.getNumTracks(); ++i)
    {
        const auto& h = *list.getTrackHeader (i);
        SCOPED_TRACE (h.trackName);
        const int slot = Project::trackEngineSlot (h.trackTree);
        EXPECT_EQ (h.instrumentId == "default_sine", engine.getInstruments().getTrackInstrumentId (slot) == "default_sine")
            << "the header shows " << h.instrumentId << ", the engine plays " << engine.getInstruments().getTrackInstrumentId (slot);
    }
}

// An export asked for while a track's instrument is still being read waits until it is in, saying
// so, and then plays what a copy saved and opened again plays: never a half-loaded engine.
TEST_F (MainComponentPlaysWhatItSavesOnItsOwnDisplay, AnExportWhileAnInstrumentLoadsWaitsAndPlaysAsTheReopenedCopy)
{
    SCOPED_TRACE (input.hasWindowManager() ? "with a window manager" : "without a window manager");
    const auto instruments = temp.getChildFile ("instruments");
    ASSERT_TRUE (instruments.createDirectory());
    instrumenttest::writeConstantWav (instruments.getChildFile ("Low.wav"), { 0.3f }, 4410);
    instrumenttest::writeConstantWav (instruments.getChildFile ("Slow.wav"), { -0.2f }, 4410);
    const auto sfz = instruments.getChildFile ("Keys.sfz");
    ASSERT_TRUE (sfz.replaceWithText ("<region> sample=Low.wav key=60\n<region> sample=Slow.wav lokey=61 hikey=127\n"));

    const auto id = "sfz:" + sfz.getFullPathName();
    project().getTracks().getTrack (keysTrack).setProperty (IDs::instrumentId, id, nullptr);
    const auto song = temp.getChildFile ("keys.hxv");
    ASSERT_TRUE (appState.saveProject (song));
    appState.modified = false;
    project().setDirty (false);

    // Opened again, the keys' second sample is read slowly.
    HeldSample held (instruments.getChildFile ("Slow.wav"));
    window->getTransportBar()->handleOpenDialogResult (song);
    ASSERT_TRUE (runUntil ([&] { return appState.currentFile == song.getFullPathName(); }, 60000)) << window->getStatusText();
    ASSERT_TRUE (runUntil ([&] { return held.isBeingRead(); }, 60000));

    // Save/Export, "Export Live Mix WAV...", the file typed into the save dialog.
    const auto early = temp.getChildFile ("early.wav");
    ASSERT_TRUE (testsupport::chooseFromMenuOf (window->getTransportBar()->saveButton, "Export Live Mix WAV..."));
    ASSERT_TRUE (testsupport::answerFileDialog (early));
    EXPECT_TRUE (runUntil ([&] { return window->getStatusText()
                                        == "Waiting for the instruments to load before exporting early.wav..."; },
                           30000))
        << window->getStatusText();
    // The export looks again on a short timer: twice more, and it still waits.
    for (int look = 0; look < 2; ++look)
        ASSERT_TRUE (testsupport::runTimersDueWithin (60));
    EXPECT_FALSE (early.exists()) << "the export ran on a half-loaded engine";
    EXPECT_TRUE (window->getStatusText().startsWith ("Waiting for the instruments")) << window->getStatusText();

    held.handOver();
    ASSERT_TRUE (runUntil ([&] { return window->getStatusText().startsWith ("Exported 24-bit Live Mix WAV"); }, 120000))
        << window->getStatusText();

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (early));
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> exported ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&exported, 0, (int) reader->lengthInSamples, 0, true, true);
    ASSERT_GT (exported.getMagnitude (0, exported.getNumSamples()), 0.01f) << "the keys were heard";

    testsupport::LiveMixOracle oracle (*window, appState, engine, temp.getChildFile ("oracle"));
    const auto check = oracle.check ("loaded");
    EXPECT_EQ (check.problem, juce::String());
    EXPECT_EQ (testsupport::LiveMixOracle::differenceBetween (check.reopened, exported, engine.getDevice().getSampleRate()), juce::String())
        << "the export made while the instrument loaded plays another song than the reopened copy";
}

// A song's tracks given instruments automatically: the tracks name them and the engine loads what
// they name, so that the window plays what the copy saved and opened again plays.
TEST_F (MainComponentPlaysWhatItSavesOnItsOwnDisplay, AnAutomaticallyAssignedSongPlaysAsItsReopenedCopy)
{
    SCOPED_TRACE (input.hasWindowManager() ? "with a window manager" : "without a window manager");
    const juce::String lead ("analog:classic_saw_lead");
    const auto before = project().getTracks().getTrack (keysTrack)[IDs::instrumentId].toString();
    TrackInstrumentAdvice advice;
    advice.suggest = [lead] (const juce::String&, const juce::String&) { return lead; };
    window->getInstruments().setTrackInstrumentAdvice (advice);
    project().getTracks().getTrack (keysTrack).setProperty (IDs::name, "Lead", nullptr);
    window->autoAssignTrackInstruments ("pop");

    EXPECT_EQ (project().getTracks().getTrack (keysTrack)[IDs::instrumentId].toString(), lead)
        << "it named " << before;
    const int slot = Project::trackEngineSlot (project().getTracks().getTrack (keysTrack));
    ASSERT_TRUE (runUntil ([&] { return engine.getInstruments().getTrackInstrumentId (slot) == lead
                                        && ! window->getInstruments().trackInstrumentsLoading(); }, 60000))
        << engine.getInstruments().getTrackInstrumentId (slot) << " " << window->getStatusText();

    testsupport::LiveMixOracle oracle (*window, appState, engine, temp.getChildFile ("oracle"));
    const auto check = oracle.check ("assigned");
    EXPECT_EQ (check.problem, juce::String()) << "the window plays what its reopened copy plays";
    ASSERT_GT (check.live.getMagnitude (0, check.live.getNumSamples()), 0.05f) << "the lead was heard";
}

namespace
{
/** The keys track's SoundFont picked in its header's file chooser: read into a copy of its own
    before the track names it. */
class MainComponentSoundFontPickOnItsOwnDisplay : public MainComponentPlaysWhatItSavesOnItsOwnDisplay
{
protected:
    juce::String trackId()
    {
        return project().getTracks().getTrack (keysTrack)[IDs::instrumentId].toString();
    }
    juce::String slotId()
    {
        return engine.getInstruments().getTrackInstrumentId (
            Project::trackEngineSlot (project().getTracks().getTrack (keysTrack)));
    }

    /** An organ-like font: one looped sine of 441 Hz, whole periods in its loop. */
    juce::File writeOrgan (const juce::String& name)
    {
        std::vector<int16_t> sine (2000);
        for (size_t i = 0; i < sine.size(); ++i)
            sine[i] = (int16_t) std::lround (9000.0 * std::sin (juce::MathConstants<double>::twoPi * (double) i / 100.0));

        testsupport::Sf2Builder builder;
        const int sample = builder.addSample (sine, 44100, 60, 100, 1900);
        builder.addInstrument ("Organ", { { testsupport::sf2Gen (54, 1), testsupport::sf2Gen (53, sample) } });
        builder.addPreset ("Organ", 0, 0, { { testsupport::sf2Gen (41, 0) } });
        const auto folder = temp.getChildFile ("fonts");
        EXPECT_TRUE (folder.createDirectory());
        return builder.writeTo (folder.getChildFile (name));
    }

    /** The header's instrument menu, its SoundFont item, and the chooser answered with the file. */
    void pickInChooser (const juce::File& font)
    {
        auto& combo = header (keysTrack).instrumentCombo;
        ASSERT_TRUE (combo.isShowing());
        input.click (combo);
        ASSERT_TRUE (testsupport::waitForShownMenu());
        auto* item = testsupport::findShownMenuItem ("Load SF2/SoundFont...");
        ASSERT_NE (item, nullptr) << testsupport::shownMenuItems().joinIntoString (" | ");
        input.click (*item);
        ASSERT_TRUE (testsupport::answerFileDialog (font, 30000)) << "the chooser took the file";
    }

    /** The id of the catalogue's item of that kind for that file or folder; empty when there is none. */
    juce::String catalogueItem (const juce::String& type, const juce::File& file)
    {
        for (const auto& item : engine.getInstruments().getInstrumentCatalog().getItems())
            if (item.source_type == type && juce::File (item.path) == file)
                return item.id;
        return {};
    }

    void pressRedo()
    {
        input.click (workspace().getStatusLabel());
        input.pressKey (XK_y, true);
    }

    bool settledOn (const juce::String& id)
    {
        return runUntil ([&] { return trackId() == id && slotId() == id
                                      && testsupport::LiveMixOracle::settled (appState, engine); },
                         60000);
    }
};
} // namespace

// A SoundFont that reads is one undo step and plays as the saved copy does, its undo and redo too;
// one that does not read changes nothing and says why.
TEST_F (MainComponentSoundFontPickOnItsOwnDisplay, APickedSoundFontItsUndoAndRedoPlayAsTheReopenedCopy)
{
    SCOPED_TRACE (input.hasWindowManager() ? "with a window manager" : "without a window manager");
    const auto font = writeOrgan ("Organ.sf2");
    testsupport::LiveMixOracle oracle (*window, appState, engine, temp.getChildFile ("oracle"));
    const auto before = trackId();
    const auto first = oracle.check ("before");
    ASSERT_EQ (first.problem, "");

    pickInChooser (font);
    const auto id = "sf2:" + font.getFullPathName();
    ASSERT_TRUE (settledOn (id)) << trackId() << " / " << slotId() << ": " << window->getStatusText();
    EXPECT_TRUE (window->getStatusText().startsWith ("Loaded Organ.sf2 on Track 2")) << window->getStatusText();
    EXPECT_EQ (project().getUndoManager().getUndoDescription(), "Change Instrument");
    testsupport::writeSnapshot (*window, "MainComponentSoundFontPick_Picked");

    const auto picked = oracle.check ("picked");
    EXPECT_EQ (picked.problem, "") << "the picked font plays as the reopened copy";
    EXPECT_NE (testsupport::LiveMixOracle::differenceBetween (first.live, picked.live, engine.getDevice().getSampleRate()), "")
        << "the font is heard";

    struct Step
    {
        const char* name;
        std::function<void()> make;
        juce::String id;
        const juce::AudioBuffer<float>& playsAs;
    };
    const Step steps[] = { { "Ctrl+Z", [&] { pressUndo(); }, before, first.live },
                           // The copy the chooser read is gone: the redo reads the file again, as a reopen does.
                           { "Ctrl+Y", [&] { pressRedo(); }, id, picked.live } };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        step.make();
        ASSERT_TRUE (settledOn (step.id)) << trackId() << " / " << slotId();
        const auto after = oracle.check (step.name);
        EXPECT_EQ (after.problem, "");
        EXPECT_EQ (testsupport::LiveMixOracle::differenceBetween (step.playsAs, after.live, engine.getDevice().getSampleRate()), "")
            << "it plays what the track names again";
    }
}

TEST_F (MainComponentSoundFontPickOnItsOwnDisplay, ASoundFontThatDoesNotReadChangesNothingAndSaysWhy)
{
    SCOPED_TRACE (input.hasWindowManager() ? "with a window manager" : "without a window manager");
    const auto good = writeOrgan ("Whole.sf2");
    juce::MemoryBlock bytes;
    ASSERT_TRUE (good.loadFileAsData (bytes));
    const auto truncated = temp.getChildFile ("fonts").getChildFile ("Truncated.sf2");
    ASSERT_TRUE (truncated.replaceWithData (bytes.getData(), bytes.getSize() / 2));

    testsupport::LiveMixOracle oracle (*window, appState, engine, temp.getChildFile ("oracle"));
    const auto before = trackId();
    const auto heardBefore = oracle.exportLiveMix (*window, "before");
    const auto undoBefore = project().getUndoManager().getUndoDescription();
    const bool couldUndo = project().getUndoManager().canUndo();

    pickInChooser (truncated);
    ASSERT_TRUE (runUntil ([&] { return window->getStatusText().startsWith ("Failed to load SF2: "); }, 60000))
        << window->getStatusText();
    testsupport::writeSnapshot (*window, "MainComponentSoundFontPick_Truncated");
    ASSERT_TRUE (testsupport::handlePostedMessages());

    EXPECT_EQ (trackId(), before) << "the track names what it played";
    EXPECT_EQ (slotId(), before) << "the slot plays what it played";
    EXPECT_EQ (project().getUndoManager().canUndo(), couldUndo);
    EXPECT_EQ (project().getUndoManager().getUndoDescription(), undoBefore) << "no step was made";

    const auto heard = oracle.exportLiveMix (*window, "after");
    EXPECT_EQ (testsupport::LiveMixOracle::differenceBetween (heardBefore, heard, engine.getDevice().getSampleRate()), "")
        << "the track sounds as it did";
}

// A catalogue item keeps its file on its track: a copy opened where the catalogue is gone plays it
// as the running window does, whatever kind of file it is.
TEST_F (MainComponentSoundFontPickOnItsOwnDisplay, ACatalogueItemPlaysTheSameWhereTheCatalogueIsGone)
{
    const auto font = writeOrgan ("Organ.sf2");
    const auto pack = font.getParentDirectory();
    // Loose samples are items only in a folder that no instrument file defines.
    ASSERT_TRUE (pack.getChildFile ("Pads").createDirectory());
    instrumenttest::writeConstantWav (pack.getChildFile ("Pads/Pad.wav"), { 0.3f }, 44100);
    instrumenttest::writeConstantWav (pack.getChildFile ("Low.wav"), { -0.2f }, 44100);
    ASSERT_TRUE (pack.getChildFile ("Keys.sfz").replaceWithText ("<region> sample=Low.wav lokey=0 hikey=127\n"));
    // A folder of note-named samples is one item, each note at a level of its own.
    ASSERT_TRUE (pack.getChildFile ("Strings").createDirectory());
    for (int note = 0; note < 7; ++note)
        instrumenttest::writeConstantWav (pack.getChildFile ("Strings").getChildFile (juce::String ("Str_") + "CDEFGAB"[note] + "3.wav"),
                                          { 0.05f * (float) (note + 1) }, 44100);

    ASSERT_GE (engine.getInstruments().getInstrumentCatalog().addPackFolder (pack, false, {}), 4);

    testsupport::LiveMixOracle oracle (*window, appState, engine, temp.getChildFile ("oracle"));
    auto heard = oracle.exportLiveMix (*window, "before");

    for (const auto& [type, file] : { std::pair<const char*, const char*> { "sf2", "Organ.sf2" },
                                      { "sfz", "Keys.sfz" },
                                      { "audio", "Pads/Pad.wav" },
                                      { "multisample_folder", "Strings" } })
    {
        SCOPED_TRACE (type);
        const auto itemId = catalogueItem (type, pack.getChildFile (file));
        ASSERT_TRUE (itemId.isNotEmpty()) << "the pack's file is a catalogue item";

        window->getInstruments().trackInstrumentChangeRequested (keysTrack, itemId);
        ASSERT_TRUE (settledOn (itemId)) << trackId() << " / " << slotId() << ": " << window->getStatusText();
        EXPECT_EQ (project().getUndoManager().getUndoDescription(), "Change Instrument");

        // The running window alone knows the item: the reopened copy starts with no catalogue of it.
        hxv::getInstrumentCatalogFile().deleteFile();
        const auto reopened = oracle.check (type);
        EXPECT_EQ (reopened.problem, "") << "the reopened copy plays the item's file";
        EXPECT_NE (testsupport::LiveMixOracle::differenceBetween (heard, reopened.live, engine.getDevice().getSampleRate()), "")
            << "the item is heard";
        heard = reopened.live;
    }
}

// An undo or redo of a catalogue item the running window's catalogue has lost plays the file its
// track keeps, as the reopened copy does, not a sound the engine falls back to.
TEST_F (MainComponentSoundFontPickOnItsOwnDisplay, UndoAndRedoOfACatalogueItemTheCatalogueLostPlayItsFile)
{
    SCOPED_TRACE (input.hasWindowManager() ? "with a window manager" : "without a window manager");
    const auto font = writeOrgan ("Organ.sf2");
    const auto pack = font.getParentDirectory();
    instrumenttest::writeConstantWav (pack.getChildFile ("Low.wav"), { -0.2f }, 44100);
    ASSERT_TRUE (pack.getChildFile ("Keys.sfz").replaceWithText ("<region> sample=Low.wav lokey=0 hikey=127\n"));
    auto& catalogue = engine.getInstruments().getInstrumentCatalog();
    ASSERT_GE (catalogue.addPackFolder (pack, false, {}), 2);

    struct Pick
    {
        juce::File file;
        juce::String id;
        juce::AudioBuffer<float> heard;
    };
    Pick picks[] = { { font, catalogueItem ("sf2", font), {} },
                     { pack.getChildFile ("Keys.sfz"), catalogueItem ("sfz", pack.getChildFile ("Keys.sfz")), {} } };
    testsupport::LiveMixOracle oracle (*window, appState, engine, temp.getChildFile ("oracle"));

    for (auto& pick : picks)
    {
        ASSERT_TRUE (pick.id.isNotEmpty()) << pick.file.getFileName() << " is a catalogue item";
        window->getInstruments().trackInstrumentChangeRequested (keysTrack, pick.id);
        ASSERT_TRUE (settledOn (pick.id)) << trackId() << " / " << slotId() << ": " << window->getStatusText();
        pick.heard = oracle.exportLiveMix (*window, pick.file.getFileName());
    }
    ASSERT_NE (testsupport::LiveMixOracle::differenceBetween (picks[0].heard, picks[1].heard, engine.getDevice().getSampleRate()), "")
        << "the two items sound apart";

    // The catalogue file is gone and the window reads it again: it knows neither item now.
    ASSERT_TRUE (hxv::getInstrumentCatalogFile().deleteFile());
    catalogue.load (hxv::getInstrumentCatalogFile());
    ASSERT_FALSE (catalogue.findItemCopy (picks[0].id).has_value());

    const struct
    {
        const char* name;
        bool redo;
        const Pick& playsAs;
    } steps[] = { { "Ctrl+Z", false, picks[0] }, { "Ctrl+Y", true, picks[1] } };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        input.click (workspace().getStatusLabel());
        ASSERT_TRUE (testsupport::pressUndoKey (input, project().getUndoManager(), step.redo, step.redo ? XK_y : XK_z));
        ASSERT_TRUE (runUntil (
            [&]
            {
                return project().getTracks().getTrack (keysTrack)[IDs::path].toString()
                           == step.playsAs.file.getFullPathName()
                       && trackId() == slotId()
                       && testsupport::LiveMixOracle::settled (*window, appState, engine);
            },
            60000))
            << trackId() << " / " << slotId() << ": " << window->getStatusText();

        const auto after = oracle.check (step.name);
        EXPECT_EQ (after.problem, "") << "it plays as the reopened copy";
        EXPECT_EQ (testsupport::LiveMixOracle::differenceBetween (step.playsAs.heard, after.live, engine.getDevice().getSampleRate()), "")
            << "it plays " << step.playsAs.file.getFileName() << " as when it was picked, not " << slotId();
    }
}
