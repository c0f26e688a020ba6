#include "main/MainComponent.h"
#include "main/files/FilesArea.h"
#include "main/instruments/InstrumentsArea.h"

#include "engine/AudioEngine.h"
#include "engine/EngineTestSupport.h"
#include "main/MainComponentTestSupport.h"
#include "OfflineWindowFixture.h"
#include "project/Identifiers.h"
#include "project/ProjectTree.h"
#include "support/DisplayInput.h"
#include "support/ShownMenus.h"
#include "support/SoundServer.h"
#include "support/PostedMessages.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "ui/arrangement/ArrangementAudioFiles.h"
#include "ui/arrangement/TrackHeaderComponent.h"
#include "ui/arrangement/TrackInstrumentMenuSections.h"
#include "ui/pads/MpcPadDeckComponent.h"
#include "ui/pianoroll/PianoRollComponent.h"
#include "ui/window/FloatingToolWindow.h"
#include "ui/workspace/VisualizationPanel.h"

#include <gtest/gtest.h>

using testsupport::runUntil;
using testsupport::UserInput;

namespace
{
namespace IDs = Project::IDs;

/** A drum program with a pad for each sample name, its samples (of the given length) in a
    "Samples" folder beside it. */
juce::File writeKit (const juce::File& folder, const juce::String& programName, const juce::StringArray& names,
                     double seconds, bool withSamples = true)
{
    const auto samples = folder.getChildFile ("Samples");
    samples.createDirectory();

    if (withSamples)
        for (const auto& name : names)
            arrangementtest::writeWav (samples.getChildFile (name + ".wav"), seconds);

    juce::String xml;
    xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MPCVObject><Program type=\"Drum\"><ProgramName>" << programName
        << "</ProgramName><Instruments>";

    for (int i = 0; i < names.size(); ++i)
        xml << "<Instrument number=\"" << (i + 1) << "\"><Volume>0.9</Volume><Pan>" << (i == 1 ? "0.25" : "0.5")
            << "</Pan><TuneCoarse>" << (i == 2 ? "-3" : "0") << "</TuneCoarse><Layers><Layer number=\"1\"><Active>True</Active>"
            << "<SampleName>" << names[i] << "</SampleName></Layer></Layers></Instrument>";

    xml << "</Instruments><PadNoteMap><PadNote number=\"1\"><Note>36</Note></PadNote></PadNoteMap></Program></MPCVObject>\n";
    const auto file = folder.getChildFile (programName.removeCharacters (" ") + ".xpm");
    file.replaceWithText (xml);
    return file;
}

/** A drum program of three short pads. */
juce::File writeKit (const juce::File& folder, const juce::String& programName, bool withSamples = true)
{
    return writeKit (folder, programName, { "Kick", "Snare", "Hat" }, 0.3, withSamples);
}

class MainComponentPadKitsTest : public testsupport::OfflineWindowTest
{
protected:
    /** The piano-roll view with the pad deck, opened by its own buttons. */
    MpcPadDeckComponent& openDeck()
    {
        auto& workspace = *window->getWorkspace();
        workspace.setViewMode (1);
        auto& pads = workspace.getPianoRoll()->getPadsButton();

        if (!pads.getToggleState())
            UserInput::click (pads);

        auto& deck = *workspace.getPadDeck();
        EXPECT_TRUE (runUntil ([&] { return deck.isShowing(); }));
        return deck;
    }

    int trackCount() { return appState.getProjectState().getMixerNode().getNumChildren(); }
};
} // namespace

TEST_F (MainComponentPadKitsTest, AKitFromTheDeckBecomesAPadTrackThatPlaysItsPadsOnItsOwnDisplay)
{
    auto& workspace = *window->getWorkspace();
    auto& deck = openDeck();
    EXPECT_TRUE (deck.getKitButton().isShowing());
    // The Kit button offers its two loads in a menu (taken away again: its chooser needs a desktop).
    UserInput::click (deck.getKitButton());
    EXPECT_TRUE (runUntil ([] { return juce::PopupMenu::dismissAllActiveMenus(); }));
    const auto kit = writeKit (temp.getChildFile ("Kits/Boom"), "Boom Bap Dusty Vinyl Kit Number Nine");
    const int before = trackCount();

    // The chooser's answer: "Load Kit to New Track..." with this program.
    deck.loadKitFile (kit, true);
    ASSERT_TRUE (runUntil ([&] { return deck.getStatusMessage().startsWith ("Loaded Sample Kit"); }, 30000))
        << deck.getStatusMessage();
    ASSERT_EQ (trackCount(), before + 1);
    const int n = before;
    const auto track = appState.getProjectState().getTracks().getTrack (n);
    EXPECT_EQ (track[IDs::name].toString(), "Sample: Boom Bap Dusty Vinyl") << "the first 20 characters";
    EXPECT_EQ (track[IDs::instrumentId].toString(), "mpc_pads");
    EXPECT_EQ (track[IDs::mpcKitPath].toString(), kit.getFullPathName());
    EXPECT_EQ (workspace.getSelectedTrackIndex(), n);
    EXPECT_EQ (deck.getStatusMessage(), "Loaded Sample Kit: Boom Bap Dusty Vinyl Kit Number Nine (3 pads)");

    const int channel = (int) track[IDs::midiChannel];
    auto& sampler = engine.getPads().getPadSampler (channel);
    // The engine takes the kit from the project.
    ASSERT_TRUE (runUntil ([&] { return sampler.padHasSample (0) && sampler.padHasSample (1) && sampler.padHasSample (2); }, 30000));
    EXPECT_TRUE (engine.getSlots().isTrackPadMode (channel));
    EXPECT_FALSE (sampler.padHasSample (3));
    EXPECT_FLOAT_EQ (sampler.getPadSettings (1).pan, -0.5f);
    EXPECT_FLOAT_EQ (sampler.getPadSettings (2).tune, -3.0f);
    EXPECT_EQ (sampler.getPadSettings (0).name, "Kick");
    const auto padsNode = track.getChildWithName (IDs::MPC_PADS);
    ASSERT_TRUE (padsNode.isValid()) << "the pads are stored with the track";
    EXPECT_EQ (padsNode.getChild (0)[IDs::name].toString(), "Kick");

    // A click on the first pad plays the kick.
    UserInput::click (deck, deck.getPadBounds (0).getCentre());
    ASSERT_TRUE (runUntil ([&] { return sampler.hasSoundingVoices() || sampler.hadPadVoicesInLastBlock(); }));
    testsupport::writeSnapshot (*window, "pad_kit_loaded_1100x700");

    // Saved and opened again, the track plays its kit again.
    const auto song = temp.getChildFile ("Songs/kit.hxv");
    song.getParentDirectory().createDirectory();
    ASSERT_TRUE (appState.getProjectState().getFile().saveToFile (song));
    engine.getPads().resetAllPadSamplers();
    ASSERT_FALSE (sampler.padHasSample (0));
    window->getFiles().openFile (song);
    ASSERT_TRUE (runUntil ([&] { return sampler.padHasSample (0) && sampler.padHasSample (2); }));
    EXPECT_EQ (sampler.getPadSettings (0).name, "Kick");
    EXPECT_TRUE (engine.getSlots().isTrackPadMode (channel));

    // A program whose samples are missing changes nothing and says why.
    const auto broken = writeKit (temp.getChildFile ("Kits/Empty"), "Empty", false);
    deck.loadKitFile (broken, true);
    ASSERT_TRUE (runUntil ([&] { return deck.getStatusMessage().startsWith ("Failed to load Sample Kit"); }, 30000))
        << deck.getStatusMessage();
    EXPECT_EQ (trackCount(), before + 1);
    EXPECT_EQ (deck.getStatusMessage(),
               "Failed to load Sample Kit: The drum program names no sample that can be found: Empty.xpm");
    EXPECT_TRUE (sampler.padHasSample (0));
}

TEST_F (MainComponentPadKitsTest, AKitChosenInATrackHeaderLoadsThroughTheEngine)
{
    auto& workspace = *window->getWorkspace();
    auto& project = appState.getProjectState();
    project.getTracks().addMidiTrack ("Track 2", "default_sine", false);
    const int t = trackCount() - 1;
    ASSERT_TRUE (runUntil ([&] { return workspace.getArrangementView()->getTrackCount() == trackCount(); }));
    const auto kit = writeKit (temp.getChildFile ("Kits/Header"), "Header Kit");

    workspace.instrumentSelected (t, "mpc_kit: " + kit.getFullPathName());
    ASSERT_TRUE (runUntil ([&] { return workspace.getStatusText() == "Loaded Sample Kit: Header Kit (3 pads)"; }, 30000))
        << workspace.getStatusText();
    EXPECT_EQ (project.getTracks().getTrack (t)[IDs::instrumentId].toString(), "mpc_pads");
    EXPECT_EQ (project.getTracks().getTrack (t)[IDs::mpcKitName].toString(), "Header Kit");

    workspace.instrumentSelected (t, "mpc_kit:" + temp.getChildFile ("Kits/none.xpm").getFullPathName());
    ASSERT_TRUE (runUntil ([&] { return workspace.getStatusText() == "Failed to load Sample Kit: Drum program not found: none.xpm"; },
                           30000))
        << workspace.getStatusText();
}

// Two kit loads for the deck's track, one from its header and one from the deck, the second asked
// while the first is read: the first one's result is dropped, and its "Loading" text stays on none
// of the status lines (the window's, the view's, the deck's) once the second has loaded.
TEST_F (MainComponentPadKitsTest, AKitLoadThatANewerOneReplacesLeavesNoLoadingTextBehind)
{
    auto& workspace = *window->getWorkspace();
    auto& deck = openDeck();
    const int t = deck.getBoundTrack();
    ASSERT_TRUE (appState.getProjectState().getTracks().getTrack (t).isValid());
    const auto headerKit = writeKit (temp.getChildFile ("Kits/Header"), "Header Kit");
    const auto deckKit = writeKit (temp.getChildFile ("Kits/Deck"), "Deck Kit");
    const auto fromHeader = [&] { workspace.instrumentSelected (t, "mpc_kit:" + headerKit.getFullPathName()); };
    const auto fromDeck = [&] { deck.loadKitFile (deckKit, false); };

    struct Case
    {
        const char* name;
        std::function<void()> first, second;
        std::function<bool()> secondLoaded;
    };

    const Case cases[] = {
        { "the header's kit, then the deck's", fromHeader, fromDeck,
          [&] { return deck.getStatusMessage() == "Loaded Sample Kit: Deck Kit (3 pads)"; } },
        { "the deck's kit, then the header's", fromDeck, fromHeader,
          [&] { return window->getStatusText() == "Loaded Sample Kit: Header Kit (3 pads)"; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Asked in one go, so the first is still being read when the second comes.
        c.first();
        c.second();
        ASSERT_TRUE (runUntil ([&] { return c.secondLoaded() && ! window->getInstruments().trackInstrumentsLoading(); },
                               30000))
            << deck.getStatusMessage() << " | " << window->getStatusText();
        bool drained = false;
        juce::MessageManager::callAsync ([&drained] { drained = true; });
        ASSERT_TRUE (runUntil ([&] { return drained; }, 30000));

        for (const auto& line : { window->getStatusText(), workspace.getStatusText(), deck.getStatusMessage() })
            EXPECT_FALSE (line.startsWith ("Loading Sample Kit")) << line;
    }
}

// A kit of sixteen long samples, chosen from a track header's Saved Sample Kits through the display,
// is decoded while the message thread goes on (a timer ticks and sees "Loading"); what happens to the
// track meanwhile decides whether the kit goes onto it once read.
TEST_F (MainComponentPadKitsTest, ABigKitFromATrackHeaderLoadsWhileTheWindowAnswersMovingThePointer)
{
    testsupport::DisplayInput display;
    ASSERT_TRUE (display.isAvailable());
    auto& workspace = *window->getWorkspace();
    auto& project = appState.getProjectState();
    const auto kitFolder = temp.getChildFile ("UserKits");
    juce::StringArray names;

    for (int pad = 1; pad <= 16; ++pad)
        names.add ("Pad" + juce::String (pad));

    const auto kit = writeKit (kitFolder.getChildFile ("Big"), "Big Kit", names, 20.0);
    ASSERT_TRUE (runUntil ([&] { return UI::getUserKitFilesAndRescan (kitFolder).contains (kit.getFullPathName()); }, 30000));

    /** Hears the workspace say the kit is loading, as the header starts its read, and does the
        case's step in a message posted then: it runs before the read's completion, which the
        worker can post only later, unless the read kept the message thread until it ended. */
    struct LoadWatch : VisualizationPanel::Listener
    {
        explicit LoadWatch (VisualizationPanel& panel) : workspace (panel) { workspace.addListener (this); }

        ~LoadWatch() override
        {
            workspace.removeListener (this);
            *alive = false;
        }

        VisualizationPanel& workspace;
        std::function<void()> meanwhile;
        bool armed = false, heard = false, ranBeforeTheKitLanded = false;
        std::shared_ptr<bool> alive = std::make_shared<bool> (true);

        void fileOpenRequested (const juce::File&) override {}

        void statusMessage (const juce::String& text, bool) override
        {
            if (! armed || heard || text != "Loading Sample Kit: BigKit.xpm...")
                return;

            heard = true;
            juce::MessageManager::callAsync ([this, alive = alive]
                                             {
                                                 if (*alive)
                                                     meanwhile();
                                             });
        }
    };

    struct Case
    {
        const char* name;
        std::function<void (int track)> meanwhile;
        bool kitGoesOnTheTrack;
    };

    // Each case uses the second track, in view; the one that keeps the kit comes last.
    const Case cases[] = {
        { "a newer choice meanwhile", [&] (int t) { workspace.instrumentSelected (t, "default_sine"); }, false },
        { "the track removed meanwhile", [&] (int t) { project.getTracks().deleteTrack (t); }, false },
        { "nothing else meanwhile", {}, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        engine.getPads().resetAllPadSamplers();
        const int t = 1;
        const int tracksBefore = trackCount();
        ASSERT_LT (t, tracksBefore);
        const int channel = (int) project.getTracks().getTrack (t)[IDs::midiChannel];
        auto* header = workspace.getArrangementView()->getTrackList().getTrackHeader (t);
        ASSERT_NE (header, nullptr);
        header->userKitFolder = kitFolder;

        // What the last case started has settled.
        ASSERT_TRUE (runUntil ([&] { return ! window->getInstruments().trackInstrumentsLoading(); }, 60000));
        LoadWatch watch (workspace);
        const auto trackAtStart = project.getTracks().getTrack (t);
        watch.meanwhile = [&]
        {
            watch.ranBeforeTheKitLanded = trackAtStart[IDs::mpcKitPath].toString().isEmpty();
            testsupport::writeSnapshot (*window, "pad_kit_big_kit_loading_1100x700");

            if (c.meanwhile)
                c.meanwhile (t);
        };

        ASSERT_TRUE (runUntil ([&] { return header->instrumentCombo.isShowing(); }))
            << header->instrumentCombo.getScreenBounds().toString();
        testsupport::writeSnapshot (*window, "pad_kit_big_kit_header_1100x700");
        display.click (header->instrumentCombo);
        ASSERT_TRUE (testsupport::waitForShownMenu (30000)) << header->instrumentCombo.getScreenBounds().toString() << " in "
                                                            << window->getScreenBounds().toString();
        auto* savedKits = testsupport::findShownMenuItem ("Saved Sample Kits (1)");
        ASSERT_NE (savedKits, nullptr) << testsupport::shownMenuItems().joinIntoString (" | ");
        display.click (*savedKits);
        ASSERT_TRUE (runUntil ([] { return testsupport::findShownMenuItem ("BigKit") != nullptr; }, 30000))
            << testsupport::shownMenuItems().joinIntoString (" | ");
        watch.armed = true;
        display.click (*testsupport::findShownMenuItem ("BigKit"));

        // The header's read has ended, and so has the follower's read of the kit the track then
        // names into the sampler, which starts a moment after the first: no count of running reads
        // tells the two apart.
        ASSERT_TRUE (runUntil ([&] { return watch.heard && ! window->getInstruments().trackInstrumentsLoading(); }, 60000))
            << workspace.getStatusText();
        bool drained = false;
        juce::MessageManager::callAsync ([&drained] { drained = true; });
        ASSERT_TRUE (runUntil ([&] { return drained; }, 30000));
        EXPECT_TRUE (watch.ranBeforeTheKitLanded) << "the message thread ran while the kit was read";
        auto& sampler = engine.getPads().getPadSampler (channel);

        if (! c.kitGoesOnTheTrack)
        {
            EXPECT_FALSE (sampler.hasAnySample()) << "a kit read for a track that moved on stays out";
            EXPECT_NE (workspace.getStatusText(), "Loaded Sample Kit: Big Kit (16 pads)");

            for (int i = 0; i < trackCount(); ++i)
                EXPECT_TRUE (project.getTracks().getTrack (i)[IDs::mpcKitPath].toString().isEmpty())
                    << "track " << i;

            if (project.getTracks().getTrack (t).isValid())
                EXPECT_EQ (project.getTracks().getTrack (t)[IDs::instrumentId].toString(), "default_sine");
            else
                EXPECT_EQ (trackCount(), tracksBefore - 1);
        }
        else
        {
            EXPECT_EQ (workspace.getStatusText(), "Loaded Sample Kit: Big Kit (16 pads)");
            const auto track = project.getTracks().getTrack (t);
            EXPECT_EQ (track[IDs::instrumentId].toString(), "mpc_pads");
            EXPECT_EQ (track[IDs::mpcKitPath].toString(), kit.getFullPathName());
            EXPECT_EQ (project.getUndoManager().getUndoDescription(), "Change Instrument");

            for (int pad = 0; pad < 16; ++pad)
                EXPECT_TRUE (sampler.padHasSample (pad)) << "pad " << pad;

            // The kit plays: its first pad's note sounds on the track.
            engine.getNoteRouting().playNoteForDuration (channel, sampler.getPadSettings (0).midiNote, 0.8f, 0.3f);
            EXPECT_TRUE (runUntil ([&] { return sampler.hasSoundingVoices() || sampler.hadPadVoicesInLastBlock(); }, 30000));
            testsupport::writeSnapshot (*window, "pad_kit_big_kit_loaded_1100x700");
        }
    }
}

TEST_F (MainComponentPadKitsTest, TheChopEditorLoadsFilesPopsOutAndDocks)
{
    auto& deck = openDeck();
    UserInput::click (deck.getChopButton());
    ASSERT_TRUE (runUntil ([&] { return deck.isChopEditorOpen() && deck.getChopEditor().isShowing(); }));
    auto& editor = deck.getChopEditor();

    const auto loop = arrangementtest::writeWav (temp.getChildFile ("break.wav"), 2.0, 2);
    ASSERT_TRUE (editor.loadFile (loop));
    EXPECT_EQ (deck.getStatusMessage(), "");
    EXPECT_EQ (window->getWorkspace()->getStatusText(), "Loaded break.wav");
    ASSERT_NE (editor.getSample(), nullptr);
    EXPECT_EQ (editor.getSample()->getNumSamples(), 88200);
    EXPECT_EQ (editor.getSlices().size(), 16u);
    EXPECT_EQ (editor.getTitle(), "break (16 slices)");

    const auto junk = temp.getChildFile ("notes.wav");
    junk.replaceWithText ("not audio");
    EXPECT_FALSE (editor.loadFile (junk));
    EXPECT_EQ (window->getWorkspace()->getStatusText(), "Could not decode audio file: notes.wav");
    EXPECT_EQ (editor.getTitle(), "break (16 slices)") << "the loaded sample stays";

    // Pop Out moves the editor into its own window; its close button docks it again.
    UserInput::click (editor.getPopOutButton());
    ASSERT_TRUE (runUntil ([&] { return deck.isChopEditorPoppedOut() && editor.isShowing(); }));
    auto* popped = deck.getChopWindow();
    ASSERT_NE (popped, nullptr);
    EXPECT_EQ (popped->getName(), "Sample Chop Editor");
    EXPECT_EQ (popped->getContentComponent(), &editor);
    EXPECT_EQ (editor.getPopOutButton().getButtonText(), "Dock");
    testsupport::writeSnapshot (*popped, "chop_editor_popped_out");
    UserInput::click (deck.getChopButton());
    EXPECT_TRUE (deck.isChopEditorPoppedOut()) << "Chop brings the window forward";

    popped->closeButtonPressed();
    ASSERT_TRUE (runUntil ([&] { return !deck.isChopEditorPoppedOut() && editor.isShowing(); }));
    EXPECT_EQ (editor.getParentComponent(), &deck);
    EXPECT_EQ (editor.getPopOutButton().getButtonText(), "Pop Out");
    EXPECT_EQ (editor.getTitle(), "break (16 slices)");
}

TEST_F (MainComponentPadKitsTest, ASandboxWavGoesIntoTheChopEditor)
{
    temp.getChildFile ("handoff").createDirectory();
    const auto wav = arrangementtest::writeWav (temp.getChildFile ("handoff/tone.wav"), 1.0, 1);
    window->loadSandboxWavIntoLiveSampler (wav);
    auto& workspace = *window->getWorkspace();
    EXPECT_EQ (window->getStatusText(), "Loaded sandbox WAV into Live Sampler -> tone.wav");
    EXPECT_EQ (workspace.getViewMode(), 1);
    EXPECT_TRUE (workspace.getPianoRoll()->getPadsButton().getToggleState());
    auto& deck = *workspace.getPadDeck();
    ASSERT_TRUE (runUntil ([&] { return deck.getChopEditor().isShowing(); }));
    EXPECT_EQ (deck.getChopEditor().getTitle(), "tone (16 slices)");
}

TEST_F (MainComponentPadKitsTest, ALiveTakeArrivesInTheEditorAndBesideTheReloadedProject)
{
    testsupport::SoundServer server;
    ASSERT_TRUE (server.isReady()) << server.failure();
    // A saved project opened again: its takes go into "Captured Samples" beside it.
    const auto song = temp.getChildFile ("Songs/Night/night.hxv");
    song.getParentDirectory().createDirectory();
    ASSERT_TRUE (appState.getProjectState().getFile().saveToFile (song));
    window->getFiles().openFile (song);
    auto& deck = openDeck();
    auto& editor = deck.getChopEditor();
    const auto captures = song.getParentDirectory().getChildFile ("Captured Samples");
    ASSERT_TRUE (runUntil ([&] { return editor.getCaptureFolder() == captures; }))
        << editor.getCaptureFolder().getFullPathName();

    UserInput::click (deck.getChopButton());
    ASSERT_TRUE (runUntil ([&] { return editor.getCaptureBar().isShowing(); }));
    auto& bar = editor.getCaptureBar();
    bar.setGrabLengthSeconds (2.0);
    // Started only now, and longer than the scan's and the take's bounds together, so a slow
    // window before this point cannot outlast the player.
    const int player = server.playTone (440.0, 120.0);
    ASSERT_NE (player, 0);
    ASSERT_TRUE (runUntil (
        [&]
        {
            UserInput::click (bar.getScanButton());
            return !bar.getTargets().empty();
        },
        30000));
    bar.selectSource (player);
    UserInput::click (bar.getRecordButton());
    ASSERT_TRUE (runUntil ([&] { return editor.getTitle().startsWith ("Live Take: "); }, 60000)) << bar.getStatusText();

    EXPECT_TRUE (editor.getTitle().endsWith (" (16 slices)")) << editor.getTitle();
    ASSERT_NE (editor.getSample(), nullptr);
    EXPECT_EQ (editor.getSample()->getNumSamples(), 96000);
    EXPECT_GT (editor.getSample()->getMagnitude (0, 48000, 48000), 0.2f) << "the tone arrived";
    EXPECT_EQ (window->getWorkspace()->getStatusText(), editor.getTitle());
    const auto files = captures.findChildFiles (juce::File::findFiles, false, "*.wav");
    EXPECT_EQ (files.size(), 1);
    testsupport::writeSnapshot (*window, "chop_editor_live_take_1100x700");

    window->setSize (1920, 1080);
    testsupport::handlePostedMessages();
    testsupport::writeSnapshot (*window, "chop_editor_live_take_1920x1080");
}

// "All System Audio (excl. Orvane)" is what it says: a tone another application plays is in the
// take, and the tone this application itself plays is not.
TEST_F (MainComponentPadKitsTest, AllSystemAudioRecordsTheOtherApplicationsAndNotThisOne)
{
    testsupport::SoundServer server;
    ASSERT_TRUE (server.isReady()) << server.failure();
    testsupport::OwnProcessTone own (server, 1000.0);
    ASSERT_TRUE (runUntil ([&] { return own.isPlaying(); }, 30000));
    ASSERT_NE (server.playToneApart (440.0, 60.0), 0);

    auto& deck = openDeck();
    auto& editor = deck.getChopEditor();
    UserInput::click (deck.getChopButton());
    ASSERT_TRUE (runUntil ([&] { return editor.getCaptureBar().isShowing(); }));
    auto& bar = editor.getCaptureBar();
    bar.setGrabLengthSeconds (3.0);
    UserInput::click (bar.getScanButton());
    EXPECT_EQ (bar.getSourceChoice().getItemText (0), "All System Audio (excl. Orvane)");
    bar.getSourceChoice().setSelectedItemIndex (0, juce::sendNotificationSync);
    ASSERT_EQ (bar.getSelectedProcessId(), 0);

    UserInput::click (bar.getRecordButton());
    ASSERT_TRUE (runUntil ([&] { return editor.getTitle().startsWith ("Live Take: "); }, 60000)) << bar.getStatusText();
    EXPECT_EQ (editor.getTitle(), "Live Take: All System Audio (excl. Orvane) (16 slices)");
    EXPECT_TRUE (bar.getStatusText().startsWith ("Recorded 3.0 s from All System Audio (excl. Orvane)")) << bar.getStatusText();

    // Each tone's amplitude over a stretch of the take (whole cycles of both tones fit in 0.1 s).
    const auto sample = editor.getSample();
    ASSERT_NE (sample, nullptr);
    const auto* take = sample.get();
    ASSERT_EQ (take->getNumSamples(), 144000);
    const auto amplitude = [take] (double frequency, int start, int n)
    {
        double s = 0.0, c = 0.0;
        for (int i = 0; i < n; ++i)
        {
            const double phase = juce::MathConstants<double>::twoPi * frequency * i / 48000.0;
            s += take->getSample (0, start + i) * std::sin (phase);
            c += take->getSample (0, start + i) * std::cos (phase);
        }
        return 2.0 * std::sqrt (s * s + c * c) / n;
    };

    // The other player is a process of its own on a loaded machine: it may start a moment late or
    // miss a few of the sound server's periods, which the server fills with silence. Its tone is in
    // the take where it played, so it is looked for in tenths of a second, a full second's worth.
    constexpr int tenth = 4800;
    int tenthsWithTheTone = 0;
    for (int start = 0; start + tenth <= take->getNumSamples(); start += tenth)
        tenthsWithTheTone += amplitude (440.0, start, tenth) > 0.4 ? 1 : 0;

    EXPECT_GE (tenthsWithTheTone, 10) << "the other application's tone";
    EXPECT_LT (amplitude (1000.0, take->getNumSamples() - 48000, 48000), 0.01) << "none of this application's own tone";
    testsupport::writeSnapshot (*window, "chop_editor_live_take_everything_else_1100x700");
}

TEST_F (MainComponentPadKitsTest, ANeuralStemClipCarriesItsBadgeInTheArrangement)
{
    auto& workspace = *window->getWorkspace();
    temp.getChildFile ("stems").createDirectory();
    temp.getChildFile ("takes").createDirectory();
    const auto stemFile = arrangementtest::writeWav (temp.getChildFile ("stems/neural_stem_lead.wav"), 4.0, 2);
    const auto takeFile = arrangementtest::writeWav (temp.getChildFile ("takes/guitar.wav"), 4.0, 2);

    for (const auto& file : { stemFile, takeFile })
    {
        ASSERT_TRUE (window->importAudioFileAsTrack (file, false, false));
        ASSERT_TRUE (runUntil ([&] { return !window->getFiles().isAudioTrackImportRunning(); }, 20000));
    }

    workspace.setViewMode (0);
    auto* arrangement = workspace.getArrangementView();
    ASSERT_TRUE (runUntil ([&] { return arrangement->getTrackCount() == trackCount(); }));
    ASSERT_TRUE (testsupport::handlePostedMessages());
    const int stemTrack = trackCount() - 2, takeTrack = trackCount() - 1;
    auto* stemLane = arrangement->getLaneComponent (stemTrack);
    auto* takeLane = arrangement->getLaneComponent (takeTrack);
    ASSERT_NE (stemLane, nullptr);
    ASSERT_NE (takeLane, nullptr);

    // The badge sits at the right end of the clip's header, in the stem colour.
    const auto badgeColourAt = [] (juce::Component& lane)
    {
        auto image = lane.createComponentSnapshot (lane.getLocalBounds(), false);
        int hits = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                hits += image.getPixelAt (x, y).getARGB() == 0xff00d4aa ? 1 : 0;

        return hits;
    };
    EXPECT_GT (badgeColourAt (*stemLane), 100);
    EXPECT_EQ (badgeColourAt (*takeLane), 0);
    testsupport::writeSnapshot (*window, "arrangement_stem_badge_1100x700");
    window->setSize (1920, 1080);
    testsupport::handlePostedMessages();
    testsupport::writeSnapshot (*window, "arrangement_stem_badge_1920x1080");
}
