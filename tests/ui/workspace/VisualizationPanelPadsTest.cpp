/*
 * Feeds controller messages into a real AudioEngine's MIDI inputs and checks that the workspace
 * panel answers them. Most checks wait for the panel's status text, because the panel reacts only
 * once its messages have run, and then read the view mode, the selected track or the project. The
 * fixture ties engine, panel and EngineRoad to one AppState, so a button can be followed into the
 * project tree and into the engine's slots. The later tests click the on-screen deck with the
 * mouse and look for the notes this writes in the NOTES node.
 */
#include "ui/workspace/VisualizationPanel.h"

#include "engine/AudioEngine.h"
#include "engine/InputTestDevices.h"
#include "engine/slots/TrackInstrumentSlot.h"
#include "project/Identifiers.h"
#include "project/ProjectTree.h"
#include "state/AppState.h"
#include "support/EngineRoad.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "ui/pads/MpcPadDeckComponent.h"
#include "ui/arrangement/ArrangementView.h"
#include "ui/arrangement/TrackListComponent.h"
#include "ui/arrangement/ArrangementAudioFiles.h"
#include "ui/pianoroll/PianoRollComponent.h"

#include <gtest/gtest.h>

namespace IDs = Project::IDs;

namespace
{
// Each simulated controller message arrives under this port name, together with the identifier
// "ctl-1".
const juce::String controllerPort ("MPC One MIDI");

/** The workspace on an engine that takes a pad controller's MIDI, with three tracks added. */
class ControllerPanelTest : public ::testing::Test
{
protected:
    // The engine is initialised before the panel is built on it, and the tracks come last, so that
    // panel and road are both in place when the project changes.
    ControllerPanelTest()
    {
        // The lambda holds its own copy of the shared pointer, so the device type and the fixture
        // work on the same config object.
        engine = std::make_unique<hxv::AudioEngine> (
            [cfg = config] (juce::AudioDeviceManager& manager)
            { manager.addAudioDeviceType (std::make_unique<testsupport::InputTestDeviceType> (cfg)); });
        // initialise() returns an error text that is empty on success. The result is kept in a
        // flag because a fatal assertion cannot be used in a constructor; each test asserts the
        // flag first.
        initialised = engine->initialise().isEmpty();
        panel = std::make_unique<VisualizationPanel> (appState, *engine);
        panel->setSize (1100, 700);
        road = std::make_unique<testsupport::EngineRoad> (appState.getProjectState(), *engine);

        auto& project = appState.getProjectState();
        // Counted before the tracks are added, so Drums is at firstMidi, Bass at firstMidi + 1 and
        // Vocal at firstMidi + 2.
        firstMidi = project.getMixerNode().getNumChildren();
        project.getTracks().addMidiTrack ("Drums", "default_sine", false);
        project.getTracks().addMidiTrack ("Bass", "default_sine", false);
        project.getTracks().addAudioTrack ("Vocal", true);
        testsupport::runUntil ([this] { return panel->getArrangementView()->getTrackCount() == firstMidi + 3; });
    }

    // Road and panel were built on the engine and the project, so they go while both still exist.
    // The members left then go in reverse order of declaration: engine, config, appState, temp.
    ~ControllerPanelTest() override
    {
        road.reset();
        panel.reset();
    }

    testsupport::TempFolder temp;
    // The settings file lies in the temporary folder, so temp has to be declared before this
    // member.
    AppState appState{ temp.getChildFile ("settings.xml") };
    std::shared_ptr<testsupport::InputDeviceConfig> config = std::make_shared<testsupport::InputDeviceConfig>();
    std::unique_ptr<hxv::AudioEngine> engine;
    std::unique_ptr<VisualizationPanel> panel;
    std::unique_ptr<testsupport::EngineRoad> road; // the engine follows the project as in the window
    bool initialised = false;
    int firstMidi = 0;
};

// Sends the press and the release back to back and does not wait for the panel; callers follow it
// with statusBecomes(). For a button that must stay down, such as Shift, the tests send the two
// messages themselves.
void pressButton (hxv::AudioEngine& engine, int note)
{
    engine.getMidiInputs().handleMidiFromPort (controllerPort, "ctl-1", juce::MidiMessage::noteOn (1, note, (juce::uint8) 100));
    engine.getMidiInputs().handleMidiFromPort (controllerPort, "ctl-1", juce::MidiMessage::noteOff (1, note));
}

// Returns false if the text does not appear in time. A text that is already showing passes at
// once, so a step proves something only if its text differs from the one before.
bool statusBecomes (VisualizationPanel& panel, const juce::String& text)
{
    return testsupport::runUntil ([&] { return panel.getStatusText() == text; });
}
} // namespace

// The hardware pad controller's buttons, as the engine reports them, move the workspace.
TEST_F (ControllerPanelTest, ControllerButtonsSwitchViewsTracksAndTheTransport)
{
    ASSERT_TRUE (initialised);
    auto& engine = *this->engine;
    auto& panel = *this->panel;
    const int n = panel.getArrangementView()->getTrackList().getNumTracks();
    ASSERT_GT (n, 1);
    // Starting on the last track makes the next Track press wrap round to the first.
    panel.getArrangementView()->getTrackList().selectTrack (n - 1);
    ASSERT_EQ (panel.getSelectedTrackIndex(), n - 1);

    pressButton (engine, 13); // Track
    EXPECT_TRUE (statusBecomes (panel, "MPC Track: 1/" + juce::String (n))) << panel.getStatusText();
    EXPECT_EQ (panel.getSelectedTrackIndex(), 0);

    // Shift stays down around the Track press, which then steps backwards: from track 1 it wraps
    // to track n.
    engine.getMidiInputs().handleMidiFromPort (controllerPort, "ctl-1", juce::MidiMessage::noteOn (1, 49, (juce::uint8) 100)); // Shift
    pressButton (engine, 13);
    engine.getMidiInputs().handleMidiFromPort (controllerPort, "ctl-1", juce::MidiMessage::noteOff (1, 49));
    EXPECT_TRUE (statusBecomes (panel, "MPC Track: " + juce::String (n) + "/" + juce::String (n)));

    pressButton (engine, 52); // Main
    EXPECT_TRUE (statusBecomes (panel, "MPC Main: Piano Roll"));
    EXPECT_EQ (panel.getViewMode(), 1);
    pressButton (engine, 52);
    EXPECT_TRUE (statusBecomes (panel, "MPC Main: Arrange View"));
    EXPECT_EQ (panel.getViewMode(), 0);

    pressButton (engine, 50); // Browse
    EXPECT_TRUE (statusBecomes (panel, "MPC Browse: Files"));
    EXPECT_EQ (panel.getViewMode(), 4);

    // Pressed from the file browser (mode 4), the button also has to bring up the piano roll view
    // (mode 1), where the deck is shown.
    pressButton (engine, 111); // Pad deck
    EXPECT_TRUE (statusBecomes (panel, "MPC Pad Deck: Open"));
    EXPECT_EQ (panel.getViewMode(), 1);
    EXPECT_TRUE (panel.isPadDeckShowing());
    pressButton (engine, 111);
    EXPECT_TRUE (statusBecomes (panel, "MPC Pad Deck: Hidden"));

    pressButton (engine, 4); // Mute: the engine toggles its pad mute mode
    EXPECT_TRUE (statusBecomes (panel, "MPC Pad Mute Mode: ON (tap pads to mute/unmute)"));
    pressButton (engine, 4);
    EXPECT_TRUE (statusBecomes (panel, "MPC Pad Mute Mode: OFF"));

    // Jog: half a second a step, never before the start.
    engine.getPlayback().setPosition (1.0, true);
    // The wheel's 7-bit value is in two's complement: 125 - 128 = -3 steps. Three half seconds
    // back from 1.0 s would be -0.5 s, which is held at 0.
    engine.getMidiInputs().handleMidiFromPort (controllerPort, "ctl-1", juce::MidiMessage::controllerEvent (1, 100, 125)); // -3
    EXPECT_TRUE (statusBecomes (panel, "MPC Jog: 0.00s")) << panel.getStatusText();
}

// The jog stops at the song's end as it stops at its start.
TEST_F (ControllerPanelTest, JogStaysWithinTheSong)
{
    ASSERT_TRUE (initialised);
    auto& engine = *this->engine;
    auto& panel = *this->panel;
    // The loaded file gives the song its length of 10 s, which is the upper limit for the jog.
    ASSERT_TRUE (engine.getPlayback().loadAudioFile (arrangementtest::writeWav (temp.getChildFile ("song.wav"), 10.0, 1, engine.getDevice().getSampleRate())));
    ASSERT_NEAR (engine.getPlayback().getTotalLength(), 10.0, 0.01);

    struct Case
    {
        double from;
        int steps;
        juce::String text;
    };

    // At half a second a step: 1.0 - 1.5 is held at 0, 9.5 + 2.0 = 11.5 is held at 10, and 2.0 +
    // 1.5 = 3.5 lies inside the song and is reached exactly.
    for (const auto& c : { Case{ 1.0, -3, "MPC Jog: 0.00s" }, Case{ 9.5, 4, "MPC Jog: 10.00s" }, Case{ 2.0, 3, "MPC Jog: 3.50s" } })
    {
        engine.getPlayback().setPosition (c.from, true);
        const int wheel = c.steps < 0 ? 128 + c.steps : c.steps; // the wheel sends two's complement steps
        engine.getMidiInputs().handleMidiFromPort (controllerPort, "ctl-1", juce::MidiMessage::controllerEvent (1, 100, wheel));
        EXPECT_TRUE (statusBecomes (panel, c.text)) << panel.getStatusText();
        // The expected position is read out of the expected text, so the message and the engine
        // are checked against one number.
        EXPECT_NEAR (engine.getPlayback().getCurrentPosition(), c.text.fromFirstOccurrenceOf (": ", false, false).getDoubleValue(), 0.01);
    }
}

// With Shift held, the Mute button toggles the selected track's solo instead of the pad mute mode.
// The change must reach both the project and the engine's slot, and must be undoable.
TEST_F (ControllerPanelTest, ShiftMuteTogglesTheSoloOfTheSelectedTrackInProjectAndEngine)
{
    ASSERT_TRUE (initialised);
    auto& engine = *this->engine;
    auto& panel = *this->panel;
    auto& project = appState.getProjectState();
    const int track = firstMidi + 1;
    const auto tree = project.getTracks().getTrack (track);
    // The engine's slot goes by the track's MIDI channel; the track index stands in when the track
    // has no such property.
    const int slot = tree.hasProperty (IDs::midiChannel) ? (int) tree[IDs::midiChannel] : track;
    auto* instrumentSlot = engine.getSlots().getTrackSlot (slot);
    ASSERT_NE (instrumentSlot, nullptr);
    // Solo is switched on in the project and in the slot alike, so a toggle that reached only one
    // of them would leave the other on and fail.
    project.getMixer().setTrackSolo (track, true);
    instrumentSlot->setSolo (true);
    panel.getArrangementView()->getTrackList().selectTrack (track);

    engine.getMidiInputs().handleMidiFromPort (controllerPort, "ctl-1", juce::MidiMessage::noteOn (1, 49, (juce::uint8) 100));
    pressButton (engine, 4); // no pad muted: value 0
    engine.getMidiInputs().handleMidiFromPort (controllerPort, "ctl-1", juce::MidiMessage::noteOff (1, 49));

    // The status text counts tracks from 1, the project from 0.
    EXPECT_TRUE (statusBecomes (panel, "MPC Track " + juce::String (track + 1) + " Solo OFF")) << panel.getStatusText();
    EXPECT_FALSE ((bool) project.getTracks().getTrack (track)[IDs::solo]);
    EXPECT_FALSE (instrumentSlot->isSoloed());
    EXPECT_EQ (project.getUndoManager().getUndoDescription(), "Toggle Solo");

    pressButton (engine, 67); // Undo
    EXPECT_TRUE (statusBecomes (panel, "MPC Undo Toggle Solo")) << panel.getStatusText();
    EXPECT_TRUE ((bool) project.getTracks().getTrack (track)[IDs::solo]);
}

// The on-screen deck plays with the mouse: in step mode each pad writes a quarter-beat note.
TEST_F (ControllerPanelTest, TheOnScreenPadsStepInNotesAndSetRepeatAndTimingCorrection)
{
    ASSERT_TRUE (initialised);
    auto& panel = *this->panel;
    auto& project = appState.getProjectState();
    testsupport::UserInput::showOnDesktop (panel);
    pressButton (*engine, 111); // the pad deck, in the piano roll view
    ASSERT_TRUE (statusBecomes (panel, "MPC Pad Deck: Open"));
    auto& deck = *panel.getPadDeck();
    // Pad bounds come from the deck's layout, so the click has to wait until the deck is showing
    // and has its size.
    ASSERT_TRUE (testsupport::runUntil ([&] { return deck.isShowing() && deck.getWidth() > 100; }));

    testsupport::UserInput::click (deck.getStepButton());
    ASSERT_TRUE (deck.getStepButton().getToggleState());
    const int notesBefore = project.getTree().getChildWithName (IDs::NOTES).getNumChildren();
    testsupport::UserInput::click (deck, deck.getPadBounds (0).getCentre());
    // The node is fetched again after the click: if the project had no NOTES node before, the
    // earlier lookup gave an invalid tree, which counts 0 children and would never show the new
    // note.
    const auto notes = project.getTree().getChildWithName (IDs::NOTES);
    ASSERT_EQ (notes.getNumChildren(), notesBefore + 1);
    EXPECT_DOUBLE_EQ ((double) notes.getChild (notes.getNumChildren() - 1)[IDs::l], 0.25);
    EXPECT_EQ (project.getUndoManager().getUndoDescription(), "MPC Pad Note");
    EXPECT_EQ (deck.getHeldPad(), -1);

    testsupport::UserInput::click (deck.getRepeatButton());
    EXPECT_TRUE (engine->getPads().isNoteRepeatLatched());
    // The choice's item ids are one above the engine's division index, so id 3 gives division 2.
    // The synchronous notification lets the engine be checked on the next line.
    deck.getDivisionChoice().setSelectedId (3, juce::sendNotificationSync); // 1/8
    EXPECT_EQ (engine->getPads().getNoteRepeat().getDivision(), 2);

    testsupport::UserInput::click (deck, deck.getPadBounds (5).getCentre());
    testsupport::UserInput::click (deck.getTimingCorrectButton());
    EXPECT_TRUE (deck.getStatusMessage().startsWith ("Timing Correct: 1/8"));
    EXPECT_EQ (panel.getStatusText(), deck.getStatusMessage()) << "the piano roll view shows the deck's texts";
    testsupport::writeSnapshot (panel, "pad_deck_1100x700");
}

// With Record on, a played pad shows in the piano roll while it is held and lands as a note one
// grid step long (a whole, half or quarter beat, as the roll's zoom gives) when it is let go at a
// stopped transport.
TEST_F (ControllerPanelTest, PlayedPadsRecordIntoThePianoRollWithAnOverlayWhileHeld)
{
    ASSERT_TRUE (initialised);
    auto& panel = *this->panel;
    auto& project = appState.getProjectState();
    testsupport::UserInput::showOnDesktop (panel);
    pressButton (*engine, 111);
    ASSERT_TRUE (statusBecomes (panel, "MPC Pad Deck: Open"));
    auto& deck = *panel.getPadDeck();
    auto* roll = panel.getPianoRoll();
    ASSERT_TRUE (testsupport::runUntil ([&] { return deck.isShowing() && deck.getWidth() > 100; }));
    roll->setBpm (120);

    // A lambda instead of a stored tree, since the NOTES node may not exist until the first note
    // is written.
    const auto notes = [&] { return project.getTree().getChildWithName (IDs::NOTES); };
    const auto pad = deck.getPadBounds (2).getCentre().toFloat();
    // Press and release are separate here so that the pending note can be checked while the pad is
    // down.
    const auto press = [&] { testsupport::UserInput::pressButton (deck, pad.toInt()); };
    const auto release = [&] { testsupport::UserInput::releaseButton (deck, pad.toInt()); };

    // Without Record a pad only sounds.
    const int unrecorded = notes().getNumChildren();
    testsupport::UserInput::click (deck, pad.toInt());
    EXPECT_EQ (notes().getNumChildren(), unrecorded);

    deck.setRecordSwitch (true);

    for (const auto& [zoom, step] : { std::pair{ 0.5f, 1.0 }, std::pair{ 1.2f, 0.5 }, std::pair{ 2.0f, 0.25 } })
    {
        roll->setHorizontalZoom (zoom);
        const int before = notes().getNumChildren();
        // Read before the press, because letting go moves the stopped playhead on by one step;
        // each round therefore writes at a new place.
        const double start = roll->getSnappedPlayheadBeat();
        press();
        ASSERT_EQ (roll->getPendingPadNotes().size(), 1u) << zoom;
        EXPECT_DOUBLE_EQ (roll->getPendingPadNotes()[0].startBeats, start);
        EXPECT_DOUBLE_EQ (roll->getPendingPadNotes()[0].lengthBeats, step);
        EXPECT_EQ (notes().getNumChildren(), before) << "nothing is written while the pad is held";

        // The comparison is exact because step is the table's own value, not a computed one. The
        // picture is taken once, in the last round, with the pad still held.
        if (step == 0.25)
            testsupport::writeSnapshot (panel, "pad_deck_recording_held_1100x700");

        release();
        EXPECT_TRUE (roll->getPendingPadNotes().empty());
        ASSERT_EQ (notes().getNumChildren(), before + 1) << zoom;
        const auto written = notes().getChild (notes().getNumChildren() - 1);
        EXPECT_DOUBLE_EQ ((double) written[IDs::s], start);
        EXPECT_DOUBLE_EQ ((double) written[IDs::l], step) << zoom;
        // The expected pitch is asked from the engine's pad mapping for pad 2 on the deck's
        // channel, so the check stays right if that mapping changes.
        EXPECT_EQ ((int) written[IDs::n], engine->getPads().resolvePadHit (2, 1.0f, deck.getBoundChannel()).note);
        EXPECT_EQ (project.getUndoManager().getUndoDescription(), "MPC Pad Note");
        EXPECT_NEAR (roll->getSnappedPlayheadBeat(), start + step, 1.0e-9) << "a stopped transport moves on one step";
    }

    deck.setRecordSwitch (false);
}
