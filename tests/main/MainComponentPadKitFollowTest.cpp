#include "main/MainComponent.h"

#include "engine/AudioEngine.h"
#include "engine/slots/DefaultSoundFont.h"
#include "main/LiveMixOracle.h"
#include "main/MainComponentTestSupport.h"
#include "main/StandInWindow.h"
#include "main/instruments/InstrumentsArea.h"
#include "project/Identifiers.h"
#include "project/PadNodes.h"
#include "project/ProjectState.h"
#include "project/ProjectTree.h"
#include "support/DisplayInput.h"
#include "support/PostedMessages.h"
#include "support/ShownMenus.h"
#include "support/TestSupport.h"
#include "ui/arrangement/ArrangementAudioFiles.h"
#include "ui/arrangement/ArrangementView.h"
#include "ui/arrangement/TrackHeaderComponent.h"
#include "ui/arrangement/TrackListComponent.h"
#include "ui/pads/MpcPadDeckComponent.h"
#include "ui/pianoroll/PianoRollComponent.h"
#include "ui/workspace/VisualizationPanel.h"

#include <gtest/gtest.h>

#include <cmath>

#include <X11/keysym.h>

using testsupport::runUntil;

// A kit loaded from the pad deck onto a General MIDI drum track is what the track plays, in the
// running window as in a copy of the project saved and opened again, and each kit's undo and redo
// plays what played before and after it.
namespace
{
namespace IDs = Project::IDs;

constexpr int keys = 0, drums = 1;

/** A drum program of three pads whose samples last `seconds`, in a folder of its own. */
juce::File writeKit (const juce::File& folder, const juce::String& programName, double seconds)
{
    const auto samples = folder.getChildFile ("Samples");
    samples.createDirectory();
    const juce::StringArray names { "Kick", "Snare", "Hat" };
    juce::String xml;
    xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MPCVObject><Program type=\"Drum\"><ProgramName>" << programName
        << "</ProgramName><Instruments>";

    for (int i = 0; i < names.size(); ++i)
    {
        arrangementtest::writeWav (samples.getChildFile (names[i] + ".wav"), seconds);
        xml << "<Instrument number=\"" << (i + 1) << "\"><Volume>0.9</Volume><Pan>0.5</Pan><Layers><Layer number=\"1\">"
            << "<Active>True</Active><SampleName>" << names[i] << "</SampleName></Layer></Layers></Instrument>";
    }

    xml << "</Instruments><PadNoteMap><PadNote number=\"1\"><Note>36</Note></PadNote><PadNote number=\"2\"><Note>38</Note>"
        << "</PadNote><PadNote number=\"3\"><Note>42</Note></PadNote></PadNoteMap></Program></MPCVObject>\n";
    const auto file = folder.getChildFile (programName.removeCharacters (" ") + ".xpm");
    file.replaceWithText (xml);
    return file;
}

class MainComponentPadKitFollowOnItsOwnDisplay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (input.isAvailable());
        ASSERT_TRUE (rig.start()) << rig.backend.getLog();
        testsupport::showAtDefaultSizeOnTheDisplay (window(), 300);
        ASSERT_TRUE (runUntil ([&] { return window().isBackendConnected(); }, 30000)) << rig.backend.getLog();

        // Keys on the sine and a General MIDI drum track on the drum channel, within two seconds.
        auto& p = project();
        p.newProject();
        ASSERT_TRUE (testsupport::handlePostedMessages());
        const char* names[] = { "Keys", "Drums" };

        for (int i = 0; i < 2; ++i)
        {
            if (! p.getTracks().getTrack (i).isValid())
                p.getTracks().addMidiTrack (names[i], {}, false);
            p.getTracks().getTrack (i).setProperty (IDs::name, names[i], nullptr);
        }

        p.getTracks().getTrack (drums).setProperty (IDs::midiChannel, 9, nullptr);
        p.getTracks().getTrack (drums).setProperty (IDs::instrumentId, "gm_program:0", nullptr);
        rig.appState.setBpm (120);

        for (int step = 0; step < 4; ++step)
        {
            p.getNotes().addNote (60 + 2 * step, step * 0.5, 0.45, 96, keys);
            p.getNotes().addNote (step % 2 == 0 ? 36 : 38, step * 0.5, 0.25, 120, drums);
            p.getNotes().addNote (42, step * 0.5 + 0.25, 0.2, 90, drums);
        }

        p.getUndoManager().clearUndoHistory();
        window().refreshEngineMidiIfPending();
        window().syncTracksToEngine();
        ASSERT_TRUE (testsupport::LiveMixOracle::settled (window(), rig.appState, rig.engine));

        oracle = std::make_unique<testsupport::LiveMixOracle> (window(), rig.appState, rig.engine,
                                                                rig.temp.getChildFile ("oracle"));
    }

    void TearDown() override
    {
        oracle.reset();
        rig.close();
    }

    MainComponent& window() { return *rig.window; }
    Project::ProjectState& project() { return rig.appState.getProjectState(); }
    VisualizationPanel& workspace() { return *window().getWorkspace(); }
    PianoRollComponent& pianoRoll() { return *workspace().getPianoRoll(); }

    ::testing::AssertionResult clickMenuItem (const juce::String& text) { return testsupport::clickMenuItem (input, text); }

    /** The piano roll on the drum track with the pad deck beside it, opened by their buttons. */
    MpcPadDeckComponent& showDrumDeck()
    {
        if (workspace().getViewMode() != 1)
            input.click (*testsupport::findButtonByText (workspace(), "Piano Roll"));
        EXPECT_TRUE (runUntil ([&] { return pianoRoll().isShowing(); }));

        if (pianoRoll().getActiveTrack() != drums)
        {
            input.click (pianoRoll().getTrackSelector());
            EXPECT_TRUE (clickMenuItem ("2. Drums"));
        }

        EXPECT_TRUE (runUntil ([&] { return pianoRoll().getActiveTrack() == drums; }));
        auto& deck = *workspace().getPadDeck();

        if (! deck.isShowing())
            input.click (pianoRoll().getPadsButton());

        EXPECT_TRUE (runUntil ([&] { return deck.isShowing() && deck.getBoundTrack() == drums; }))
            << deck.getBoundTrack();
        return deck;
    }

    /** Kit > Load Kit... on the deck; the file chooser's answer is the kit. */
    void loadKit (MpcPadDeckComponent& deck, const juce::File& kit, const juce::String& programName)
    {
        input.click (deck.getKitButton());
        ASSERT_TRUE (testsupport::waitForShownMenu());
        ASSERT_NE (testsupport::findShownMenuItem ("Load Kit..."), nullptr) << testsupport::shownMenuItems().joinIntoString (" | ");
        testsupport::dismissShownMenus();
        deck.loadKitFile (kit, false);
        ASSERT_TRUE (runUntil ([&] { return deck.getStatusMessage() == "Loaded Sample Kit: " + programName + " (3 pads)"; }, 30000))
            << deck.getStatusMessage();
        ASSERT_TRUE (runUntil ([&] { return project().getUndoManager().getUndoDescription() == "Load Kit " + programName
                                            && ! window().getInstruments().trackInstrumentsLoading(); }))
            << project().getUndoManager().getUndoDescription();
    }

    /** Ctrl+Z (Ctrl+Shift+Z) with the pointer resting on the status line, away from any text field. */
    ::testing::AssertionResult pressUndo (bool redo)
    {
        input.click (workspace().getStatusLabel());
        return testsupport::pressUndoKey (input, project().getUndoManager(), redo, XK_z, redo);
    }

    juce::String difference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        return testsupport::LiveMixOracle::differenceBetween (a, b, rig.engine.getDevice().getSampleRate());
    }

    juce::String headerText()
    {
        return workspace().getArrangementView()->getTrackList().getTrackHeader (drums)->instrumentCombo.getText();
    }

    /** A stem of eight hits on an audio track, chopped to pads through its inspector onto the pad
        track named after it (which names a kit file first when asked), each step's export checked
        against the reopened copy's and the exports before and after the chop. */
    void chopStemOntoPadTrack (bool namesKit)
    {
        auto& p = project();
        // Eight decaying hits a beat apart, each slice a sound of its own.
        auto hits = arrangementtest::sine (1, 2.0, 44100.0);

        for (int i = 0; i < hits.getNumSamples(); ++i)
            hits.setSample (0, i, hits.getSample (0, i) * std::exp (-(float) (i % 11025) / 1500.0f));

        juce::WavAudioFormat format;
        rig.temp.getChildFile ("clips").createDirectory();
        const auto wav = arrangementtest::writeAudio (format, rig.temp.getChildFile ("clips/Hit.wav"), hits, 44100.0);
        const auto audio = p.getTracks().addAudioTrack ("Audio", false);
        ASSERT_TRUE (audio.isValid());
        const int audioTrack = audio[IDs::index];
        p.getAudioClips().addAudioClip (audioTrack, "clip-1", "Hit", wav.getFullPathName(), 0.0, 120.0, 0.0, 2.0, 0.0f, 0.0, 0.0, false,
                        0xff3388cc, true);
        // The chop goes onto the pad track named after the stem, whose notes then play its slices.
        const auto pads = p.getTracks().addMidiTrack ("Sample: Hit", Project::padInstrumentId, false);
        ASSERT_TRUE (pads.isValid());
        const int padTrack = pads[IDs::index];

        if (namesKit)
        {
            const auto kit = writeKit (rig.temp.getChildFile ("Kits/Dusty"), "Dusty Kit", 0.3);
            p.getTracks().getTrack (padTrack).setProperty (IDs::mpcKitName, "Dusty Kit", nullptr);
            p.getTracks().getTrack (padTrack).setProperty (IDs::mpcKitPath, kit.getFullPathName(), nullptr);
            const int channel = Project::trackPlayChannel (p.getTracks().getTrack (padTrack), padTrack);
            EXPECT_TRUE (runUntil ([&] { return rig.engine.getPads().getPadSampler (channel).hasAnySample(); }, 30000))
                << "the kit the track names is read";
        }

        for (int step = 0; step < 4; ++step)
            p.getNotes().addNote (36 + step, step * 0.5, 0.3, 110, padTrack);

        p.getUndoManager().clearUndoHistory();
        window().refreshEngineMidiIfPending();
        window().syncTracksToEngine();

        const auto start = oracle->check ("start");
        ASSERT_EQ (start.problem, juce::String());
        const auto treeBefore = p.getTree().toXmlString();

        if (workspace().getViewMode() != 0)
            input.click (*testsupport::findButtonByText (workspace(), "Arrange"));
        ASSERT_TRUE (runUntil ([&] { return workspace().getViewMode() == 0; }));
        auto& trackList = workspace().getArrangementView()->getTrackList();
        ASSERT_TRUE (runUntil ([&] { return trackList.getNumTracks() > padTrack; })) << trackList.getNumTracks();
        auto& header = *trackList.getTrackHeader (audioTrack);
        ASSERT_TRUE (runUntil ([&] { return header.isShowing(); }));
        trackList.getViewport().setViewPosition (0, juce::jmax (0, header.getY() - 10));
        input.click (header, { 8, juce::jmin (30, header.getHeight() / 2) });
        ASSERT_TRUE (runUntil ([&] { return workspace().getSelectedTrackIndex() == audioTrack; }))
            << workspace().getSelectedTrackIndex() << " " << header.getScreenBounds().toString();
        auto& stem = *workspace().getStemInspector();
        ASSERT_TRUE (runUntil ([&] { return stem.isShowing(); }));

        ASSERT_TRUE (testsupport::clickChopToPads (input, stem));
        ASSERT_TRUE (runUntil ([&] { return p.getUndoManager().getUndoDescription() == "Chop Stem to 16 Pads"; }, 30000))
            << window().getStatusText() << " | " << p.getUndoManager().getUndoDescription() << " | "
            << workspace().getStatusLabel().getText();
        ASSERT_TRUE (runUntil (
            [&] { return p.getTracks().getTrack (padTrack).getChildWithName (IDs::MPC_PADS).isValid(); }))
            << "the chop went onto the pad track named after the stem";
        const auto stored = p.getTracks().getTrack (padTrack).getChildWithName (IDs::MPC_PADS);
        EXPECT_EQ (stored.getChildWithProperty (IDs::index, 0)[IDs::samplePath].toString(), wav.getFullPathName())
            << "a chopped pad names the file its slice comes from";
        testsupport::writeSnapshot (window(), "pad_stem_chop_follow_1100x700");

        const auto chopped = oracle->check ("stem chop");
        EXPECT_EQ (chopped.problem, juce::String()) << "the reopened copy plays the chopped pads";
        EXPECT_NE (difference (start.live, chopped.live), juce::String()) << "the chopped pads are heard";
        EXPECT_FALSE (p.getTracks().getTrack (padTrack).hasProperty (IDs::mpcKitPath))
            << "the chops play, not the kit file";

        ASSERT_TRUE (pressUndo (false));
        EXPECT_EQ (p.getTree().toXmlString(), treeBefore) << "Ctrl+Z leaves the project as it was";
        const auto undone = oracle->check ("stem chop undone");
        EXPECT_EQ (undone.problem, juce::String()) << "the reopened copy";
        EXPECT_EQ (difference (start.live, undone.live), juce::String()) << "Ctrl+Z gives back the export before the chop";

        ASSERT_TRUE (pressUndo (true));
        const auto redone = oracle->check ("stem chop redone");
        EXPECT_EQ (redone.problem, juce::String()) << "the reopened copy";
        EXPECT_EQ (difference (chopped.live, redone.live), juce::String()) << "Ctrl+Shift+Z gives back the chop's export";
    }

    testsupport::StandInWindow rig;
    testsupport::DisplayInput input;
    std::unique_ptr<testsupport::LiveMixOracle> oracle;
};
} // namespace

TEST_F (MainComponentPadKitFollowOnItsOwnDisplay, AKitOnAGeneralMidiDrumTrackItsUndoAndRedoPlayAsTheReopenedCopy)
{
    const auto start = oracle->check ("start");
    ASSERT_EQ (start.problem, juce::String());
    ASSERT_GT (start.live.getNumSamples(), 0);
    const auto gmHeader = headerText();

    auto& deck = showDrumDeck();
    const auto first = writeKit (rig.temp.getChildFile ("Kits/Dusty"), "Dusty Kit", 0.3);
    const auto second = writeKit (rig.temp.getChildFile ("Kits/Short"), "Short Kit", 0.05);

    loadKit (deck, first, "Dusty Kit");
    const auto track = project().getTracks().getTrack (drums);
    EXPECT_EQ (track[IDs::instrumentId].toString(), "mpc_pads");
    EXPECT_EQ (track[IDs::mpcKitPath].toString(), first.getFullPathName());
    EXPECT_NE ((int) track[IDs::midiChannel], 9) << "a pad track's notes leave the drum channel";
    EXPECT_TRUE (runUntil ([&] { return rig.engine.getSlots().isTrackPadMode (track[IDs::midiChannel]); }))
        << "the follower puts the pad track's slot in pad mode";
    EXPECT_EQ (headerText(), "Sample Kit: Dusty Kit");
    EXPECT_EQ (project().getUndoManager().getUndoDescription(), "Load Kit Dusty Kit");
    testsupport::writeSnapshot (window(), "pad_kit_follow_first_kit_1100x700");
    const auto dusty = oracle->check ("first kit");
    EXPECT_EQ (dusty.problem, juce::String()) << "the reopened copy plays the kit";
    EXPECT_NE (difference (start.live, dusty.live), juce::String()) << "the kit is heard";

    loadKit (deck, second, "Short Kit");
    EXPECT_EQ (project().getUndoManager().getUndoDescription(), "Load Kit Short Kit");
    const auto shortKit = oracle->check ("second kit");
    EXPECT_EQ (shortKit.problem, juce::String());
    EXPECT_NE (difference (dusty.live, shortKit.live), juce::String()) << "the second kit is heard";

    struct Case
    {
        const char* name;
        bool redo;
        const juce::AudioBuffer<float>& expected;
        const char* instrument;
    };

    const Case cases[] = {
        { "Ctrl+Z of the second kit", false, dusty.live, "mpc_pads" },
        { "Ctrl+Z of the first kit", false, start.live, "gm_program:0" },
        { "Ctrl+Shift+Z of the first kit", true, dusty.live, "mpc_pads" },
        { "Ctrl+Shift+Z of the second kit", true, shortKit.live, "mpc_pads" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (pressUndo (c.redo));
        EXPECT_EQ (project().getTracks().getTrack (drums)[IDs::instrumentId].toString(), c.instrument);
        const int slot = project().getTracks().getTrack (drums)[IDs::midiChannel];
        EXPECT_TRUE (runUntil ([&] { return rig.engine.getSlots().isTrackPadMode (slot) == (juce::String (c.instrument) == "mpc_pads"); }))
            << "the slot plays pads only while the track is a pad track";
        const auto now = oracle->check (c.name);
        EXPECT_EQ (now.problem, juce::String()) << "the reopened copy";
        EXPECT_EQ (difference (c.expected, now.live), juce::String()) << "the export of that state before";
    }

    ASSERT_TRUE (pressUndo (false));
    ASSERT_TRUE (pressUndo (false));
    EXPECT_EQ (headerText(), gmHeader);
    EXPECT_EQ ((int) project().getTracks().getTrack (drums)[IDs::midiChannel], 9);
}

// "Sample Pad Track" in the instrument menu of a track header that plays a SoundFont's drum kit
// (a General MIDI font on the drum channel, its kit bank) makes the track a pad track in one step,
// which plays as its reopened copy does and whose undo gives the kit back.
TEST_F (MainComponentPadKitFollowOnItsOwnDisplay, SamplePadTrackActsOnASoundFontDrumTrack)
{
    const juce::File font ("/usr/share/sounds/sf2/FluidR3_GM.sf2");

    if (! font.existsAsFile())
        GTEST_SKIP() << "no General MIDI SoundFont on this machine";

    window().sf2FileChosen (drums, font);
    const auto fontId = "sf2:" + font.getFullPathName();
    ASSERT_TRUE (runUntil (
        [&]
        {
            return rig.engine.getInstruments().getTrackInstrumentId (9) == fontId
                   && project().getTracks().getTrack (drums)[IDs::instrumentId].toString() == fontId;
        },
        120000))
        << window().getStatusText();
    const auto kit = oracle->check ("SoundFont drum kit");
    ASSERT_GT (kit.live.getNumSamples(), 0);
    EXPECT_EQ (kit.problem, juce::String()) << "the reopened copy plays the font's kit";

    auto& trackList = workspace().getArrangementView()->getTrackList();
    auto& header = *trackList.getTrackHeader (drums);
    ASSERT_TRUE (runUntil ([&] { return header.instrumentCombo.isShowing(); }));
    input.click (header.instrumentCombo);
    ASSERT_TRUE (clickMenuItem ("Sample Pad Track"));
    ASSERT_TRUE (runUntil (
        [&] { return project().getTracks().getTrack (drums)[IDs::instrumentId].toString() == "mpc_pads"; }))
        << window().getStatusText();
    EXPECT_TRUE (runUntil ([&] { return window().getStatusText().startsWith ("Set Track 2 to Sample Pad Track"); }))
        << window().getStatusText();
    EXPECT_EQ (project().getUndoManager().getUndoDescription(), "Change Instrument");
    EXPECT_EQ (headerText(), "Sample Pad Track");
    const int channel = project().getTracks().getTrack (drums)[IDs::midiChannel];
    EXPECT_NE (channel, 9) << "a pad track's notes leave the drum channel";
    EXPECT_TRUE (rig.engine.getSlots().isTrackPadMode (channel));
    testsupport::writeSnapshot (window(), "pad_track_from_a_soundfont_drum_track_1100x700");

    const auto pads = oracle->check ("Sample Pad Track");
    EXPECT_EQ (pads.problem, juce::String()) << "the reopened copy";
    EXPECT_NE (difference (kit.live, pads.live), juce::String()) << "the kit no longer plays";

    ASSERT_TRUE (pressUndo (false));
    EXPECT_EQ (project().getTracks().getTrack (drums)[IDs::instrumentId].toString(), fontId);
    EXPECT_EQ ((int) project().getTracks().getTrack (drums)[IDs::midiChannel], 9);
    ASSERT_TRUE (runUntil ([&] { return rig.engine.getInstruments().getTrackInstrumentId (9) == fontId; }, 120000));
    const auto undone = oracle->check ("Sample Pad Track undone");
    EXPECT_EQ (undone.problem, juce::String()) << "the reopened copy";
    EXPECT_EQ (difference (kit.live, undone.live), juce::String()) << "Ctrl+Z gives the kit back";
}

// The General MIDI font chosen from its file for the drum channel plays its kit live as the project
// saved and opened again plays it, and the pick's undo and redo play what played before and after.
TEST_F (MainComponentPadKitFollowOnItsOwnDisplay, ASoundFontFileOnTheDrumChannelItsUndoAndRedoPlayAsTheReopenedCopy)
{
    // The very font the General MIDI drums play from, so that its kit is the kit they played.
    const auto font = hxv::findDefaultSoundFontFile();

    if (! font.existsAsFile())
        GTEST_SKIP() << "no General MIDI SoundFont on this machine";

    const auto fontId = "sf2:" + font.getFullPathName();
    const auto before = oracle->check ("General MIDI drums");
    ASSERT_EQ (before.problem, juce::String());

    window().sf2FileChosen (drums, font);
    ASSERT_TRUE (runUntil (
        [&]
        {
            return rig.engine.getInstruments().getTrackInstrumentId (9) == fontId
                   && project().getTracks().getTrack (drums)[IDs::instrumentId].toString() == fontId;
        },
        120000))
        << window().getStatusText();
    EXPECT_EQ (project().getUndoManager().getUndoDescription(), "Change Instrument");

    // The font's kit bank on the drum channel: the kit the General MIDI drums played before.
    const auto picked = oracle->check ("font on the drum channel");
    EXPECT_EQ (picked.problem, juce::String()) << "the reopened copy plays the font as the pick does";
    EXPECT_EQ (difference (before.live, picked.live), juce::String()) << "the font's standard kit";

    ASSERT_TRUE (pressUndo (false));
    EXPECT_EQ (project().getTracks().getTrack (drums)[IDs::instrumentId].toString(), "gm_program:0");
    const auto undone = oracle->check ("font undone");
    EXPECT_EQ (undone.problem, juce::String()) << "the reopened copy";
    EXPECT_EQ (difference (before.live, undone.live), juce::String()) << "Ctrl+Z plays what played before";

    ASSERT_TRUE (pressUndo (true));
    EXPECT_EQ (project().getTracks().getTrack (drums)[IDs::instrumentId].toString(), fontId);
    const auto redone = oracle->check ("font redone");
    EXPECT_EQ (redone.problem, juce::String()) << "the reopened copy";
    EXPECT_EQ (difference (picked.live, redone.live), juce::String()) << "Ctrl+Shift+Z plays the font again";
}

// A stem chopped to pads from its inspector onto the pad track that plays its notes: the pads reach
// the sampler from the project, so the live export is the reopened copy's, and Ctrl+Z and
// Ctrl+Shift+Z give back the exports before and after the chop (with no pads left behind). The pad
// track may still name a kit file it played before: the chop's pads play in its place, and the
// kit again after Ctrl+Z.
TEST_F (MainComponentPadKitFollowOnItsOwnDisplay, AStemChoppedToPadsItsUndoAndRedoPlayAsTheReopenedCopy)
{
    chopStemOntoPadTrack (false);
}

TEST_F (MainComponentPadKitFollowOnItsOwnDisplay, AStemChoppedOntoAPadTrackThatNamesAKitPlaysTheChops)
{
    chopStemOntoPadTrack (true);
}
