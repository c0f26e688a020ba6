/*
 * Sends MIDI messages to a full engine by port name and identifier, then checks what its listeners
 * hear and what state it is left in. MidiRig builds the engine on test audio devices and registers
 * a Recorder for the callbacks. A test reads the recorder or the engine right after sending, so
 * the message has to be handled before the send returns. Messages on the controller port become
 * commands, pad hits or mode changes, while keyboard notes are reported as notes and can play a
 * pad. The first test needs no engine and checks the port selection rules alone.
 */
#include "engine/AudioEngine.h"
#include "engine/pads/PadControllerMapping.h"

#include "engine/InputTestDevices.h"
#include "engine/EngineLockHolders.h"

#include <gtest/gtest.h>

namespace
{
const juce::String controllerPort ("MPC One MIDI");
const juce::String keyboardPort ("USB Keys");

// Stores the callbacks in the order they arrive, one vector per kind. Nothing empties the vectors
// but the tests themselves, so a size check without a clear before it is a running total. The
// velocity of a pad hit is not kept.
struct Recorder : hxv::AudioEngine::Listener
{
    struct Command
    {
        int command, value;
        bool pressed;
    };

    void controllerNoteInput (int note, float velocity, bool down) override { notes.push_back ({ note, velocity, down }); }
    void controllerPadHit (int pad, int note, float, bool down) override { padHits.push_back ({ pad, note, down }); }
    void controllerCommand (int command, int value, bool pressed) override { commands.push_back ({ command, value, pressed }); }
    void controllerPadMuteChanged (int pad, bool muted) override { mutes.push_back ({ pad, muted }); }
    void controllerPadSelected (int pad) override { selected.push_back (pad); }

    struct Note { int note; float velocity; bool down; };
    struct Hit { int pad, note; bool down; };
    std::vector<Note> notes;
    std::vector<Hit> padHits;
    std::vector<Command> commands;
    std::vector<std::pair<int, bool>> mutes;
    std::vector<int> selected;
};

/** An initialised engine whose MIDI mapping is fed by port name, so no MIDI ports are needed. */
struct MidiRig
{
    // Listening starts after initialise, so callbacks made during start-up are not recorded. An
    // empty string from initialise means success; the result is kept in a flag for the tests to
    // check, because the ASSERT macros return from the function and cannot be used in a
    // constructor.
    MidiRig()
    {
        engine = std::make_unique<hxv::AudioEngine> (
            [cfg = config] (juce::AudioDeviceManager& manager)
            { manager.addAudioDeviceType (std::make_unique<testsupport::InputTestDeviceType> (cfg)); });
        initialised = engine->initialise().isEmpty();
        engine->getNotices().addListener (&recorder);
    }

    // The recorder is declared after the engine and so is destroyed before it. Without this
    // removal the engine would hold a dead listener while it shuts down.
    ~MidiRig() { engine->getNotices().removeListener (&recorder); }

    // The port name decides whether the controller mapping applies, while the identifier is what
    // the device selection is matched against, so both have to suit the test.
    void send (const juce::String& port, const juce::String& id, const juce::MidiMessage& m)
    {
        engine->getMidiInputs().handleMidiFromPort (port, id, m);
    }

    void controller (const juce::MidiMessage& m) { send (controllerPort, "ctl-1", m); }

    std::shared_ptr<testsupport::InputDeviceConfig> config = std::make_shared<testsupport::InputDeviceConfig>();
    std::unique_ptr<hxv::AudioEngine> engine;
    Recorder recorder;
    bool initialised = false;
};
} // namespace

// An empty selection takes every port in the table, "none" takes no port, and an identifier takes
// just its own port. A pad controller stays enabled even when it is not wanted: with "kbd" chosen,
// "MPC One MIDI" is kept enabled but its messages are refused, while "Other Keys" gets neither.
TEST (MidiInputChoiceTest, NoneKeepsOnlyPadControllersEnabledAndReadsNothing)
{
    struct Case
    {
        const char* selection;
        const char* id;
        const char* name;
        bool wanted, keepEnabled, accepted;
    };
    const Case cases[] = {
        { "", "kbd", "USB Keys", true, true, true },
        { "", "ctl", "MPC One MIDI", true, true, true },
        { "none", "kbd", "USB Keys", false, false, false },
        { "none", "ctl", "MPC One MIDI", false, true, false },
        { "kbd", "kbd", "USB Keys", true, true, true },
        { "kbd", "ctl", "MPC One MIDI", false, true, false },
        { "kbd", "other", "Other Keys", false, false, false },
        { "ctl", "ctl", "MPC Studio mk2 Public", true, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.selection) + " / " + c.name);
        const auto choice = hxv::chooseMidiInput (c.selection, c.id, c.name);
        EXPECT_EQ (choice.wanted, c.wanted);
        EXPECT_EQ (choice.keepEnabled, c.keepEnabled);
        EXPECT_EQ (hxv::acceptsMidiFrom (c.selection, c.id), c.accepted);
    }
}

TEST (AudioEngineMidiInputTest, WithNoneSelectedEveryMessageIsDropped)
{
    MidiRig rig;
    ASSERT_TRUE (rig.initialised);

    // Under the default empty selection both of these messages would be reported, as the jog wheel
    // and keyboard tests below show, so "none" alone accounts for the empty vectors.
    rig.engine->getMidiInputs().setMidiInputDevice ("none");
    EXPECT_EQ (rig.engine->getMidiInputs().getMidiInputDevice(), "none");
    rig.send (keyboardPort, "kbd", juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    rig.controller (juce::MidiMessage::controllerEvent (1, 100, 1));
    EXPECT_TRUE (rig.recorder.notes.empty());
    EXPECT_TRUE (rig.recorder.commands.empty());

    // A chosen keyboard: a controller on another identifier stays unread.
    rig.engine->getMidiInputs().setMidiInputDevice ("kbd");
    rig.controller (juce::MidiMessage::controllerEvent (1, 100, 1));
    rig.send (keyboardPort, "kbd", juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127));
    EXPECT_TRUE (rig.recorder.commands.empty());
    ASSERT_EQ (rig.recorder.notes.size(), 1u);
    EXPECT_EQ (rig.recorder.notes[0].note, 60);
    EXPECT_FLOAT_EQ (rig.recorder.notes[0].velocity, 1.0f);
    EXPECT_TRUE (rig.recorder.notes[0].down);

    rig.send (keyboardPort, "kbd", juce::MidiMessage::noteOff (1, 60));
    ASSERT_EQ (rig.recorder.notes.size(), 2u);
    EXPECT_FALSE (rig.recorder.notes[1].down);
    EXPECT_EQ (rig.recorder.notes[1].velocity, 0.0f);
}

// Control change 100 is read as a signed seven-bit number: 127 gives 127 - 128 = -1 and 65 gives
// -63, while 1 to 63 stand as they are. By that rule 64 would be -64, but it counts as no
// movement, like 0, and must send no command.
TEST (AudioEngineMidiInputTest, JogWheelGivesSignedDeltas)
{
    MidiRig rig;
    ASSERT_TRUE (rig.initialised);

    const std::pair<int, int> cases[] = { { 127, -1 }, { 65, -63 }, { 64, 0 }, { 0, 0 }, { 1, 1 }, { 63, 63 } };
    for (const auto& [value, delta] : cases)
    {
        SCOPED_TRACE (value);
        rig.recorder.commands.clear();
        rig.controller (juce::MidiMessage::controllerEvent (1, 100, value));

        if (delta == 0)
        {
            EXPECT_TRUE (rig.recorder.commands.empty());
            continue;
        }

        ASSERT_EQ (rig.recorder.commands.size(), 1u);
        EXPECT_EQ (rig.recorder.commands[0].command, 25);
        EXPECT_EQ (rig.recorder.commands[0].value, delta);
    }

    // Other channels and system messages are not the controller's.
    rig.recorder.commands.clear();
    rig.controller (juce::MidiMessage::controllerEvent (2, 100, 1));
    rig.controller (juce::MidiMessage::midiClock());
    EXPECT_TRUE (rig.recorder.commands.empty());
}

TEST (AudioEngineMidiInputTest, KnobSetsTheRepeatRateOnlyWhileNoteRepeatIsOn)
{
    MidiRig rig;
    ASSERT_TRUE (rig.initialised);

    rig.controller (juce::MidiMessage::controllerEvent (1, 33, 127));
    EXPECT_EQ (rig.engine->getMidiInputs().getNoteRepeatRateIndex(), 0);

    rig.controller (juce::MidiMessage::noteOn (1, 11, (juce::uint8) 127)); // note repeat held
    EXPECT_TRUE (rig.engine->getPads().isNoteRepeatHeld());
    // The pairs fit value * 10 / 128 rounded down: 127 gives 9, 64 gives 5, and 12 and 13 lie on
    // either side of the first step (0.94 and 1.02). Value 13 has to stay last, since the checks
    // after the loop expect index 1 and command value 13.
    const std::pair<int, int> cases[] = { { 127, 9 }, { 64, 5 }, { 12, 0 }, { 13, 1 } };
    for (const auto& [value, index] : cases)
    {
        SCOPED_TRACE (value);
        rig.controller (juce::MidiMessage::controllerEvent (1, 33, value));
        EXPECT_EQ (rig.engine->getMidiInputs().getNoteRepeatRateIndex(), index);
    }

    ASSERT_FALSE (rig.recorder.commands.empty());
    EXPECT_EQ (rig.recorder.commands.back().command, 27);
    EXPECT_EQ (rig.recorder.commands.back().value, 13);

    // Once a touch message was seen, an untouched knob leaves the rate alone.
    rig.controller (juce::MidiMessage::noteOff (1, 78));
    rig.controller (juce::MidiMessage::controllerEvent (1, 33, 127));
    EXPECT_EQ (rig.engine->getMidiInputs().getNoteRepeatRateIndex(), 1);
    EXPECT_FALSE (rig.recorder.commands.back().pressed);
}

TEST (AudioEngineMidiInputTest, ButtonsBecomeCommandsWithShiftNoteRepeatAndMuteMode)
{
    MidiRig rig;
    ASSERT_TRUE (rig.initialised);
    auto press = [&rig] (int note) { rig.controller (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100)); };
    auto release = [&rig] (int note) { rig.controller (juce::MidiMessage::noteOff (1, note)); };

    const std::pair<int, int> table[] = { { 39, 6 }, { 35, 8 }, { 12, 16 }, { 122, 23 }, { 111, 24 }, { 60, 28 } };
    for (const auto& [note, command] : table)
    {
        SCOPED_TRACE (note);
        rig.recorder.commands.clear();
        press (note);
        ASSERT_EQ (rig.recorder.commands.size(), 1u);
        EXPECT_EQ (rig.recorder.commands[0].command, command);
        EXPECT_EQ (rig.recorder.commands[0].value, note);
        EXPECT_TRUE (rig.recorder.commands[0].pressed);
    }

    // Note 49 is Shift and counts only while it is down. With it held, note 11 latches note
    // repeat; without it, note 11 holds note repeat until its own release.
    press (49);
    EXPECT_TRUE (rig.engine->getMidiInputs().isShiftHeld());
    press (11);
    EXPECT_TRUE (rig.engine->getPads().isNoteRepeatLatched());
    release (49);
    EXPECT_FALSE (rig.engine->getMidiInputs().isShiftHeld());
    press (11); // a press while latched unlatches and holds
    EXPECT_FALSE (rig.engine->getPads().isNoteRepeatLatched());
    EXPECT_TRUE (rig.engine->getPads().isNoteRepeatHeld());
    release (11);
    EXPECT_FALSE (rig.engine->getPads().isNoteRepeatHeld());

    // Mute mode toggles and reports the new mode; Shift + the button clears all mutes.
    rig.recorder.commands.clear();
    press (4);
    EXPECT_TRUE (rig.engine->getMidiInputs().isPadMuteMode());
    EXPECT_EQ (rig.recorder.commands.back().command, 19);
    EXPECT_EQ (rig.recorder.commands.back().value, 1);

    rig.controller (juce::MidiMessage::noteOn (10, 82, (juce::uint8) 100)); // deck pad 3
    ASSERT_EQ (rig.recorder.mutes.size(), 1u);
    EXPECT_EQ (rig.recorder.mutes[0], std::make_pair (3, true));
    EXPECT_TRUE (rig.engine->getPads().isPadMuted (rig.engine->getPads().getCurrentPadTrack(), 3));
    EXPECT_TRUE (rig.recorder.padHits.empty());

    // With Shift held the command's value says whether a mute was cleared, not which mode is on: 1
    // for the first press, which frees pad 3, and 0 for the second, which finds none. Shift stays
    // down for both presses.
    press (49);
    press (4);
    EXPECT_EQ (rig.recorder.commands.back().value, 1);
    EXPECT_FALSE (rig.engine->getPads().isPadMuted (rig.engine->getPads().getCurrentPadTrack(), 3));
    press (4);
    EXPECT_EQ (rig.recorder.commands.back().value, 0); // nothing was muted any more
    EXPECT_TRUE (rig.engine->getMidiInputs().isPadMuteMode());
}

// The same kind of press ends as a pad hit, a selection or a plain note, depending on the mode.
// The hit count staying at 2 shows that the two modes replace the hit and do not add to it.
TEST (AudioEngineMidiInputTest, ControllerPadsPlaySelectOrReportTheirTriggerNote)
{
    MidiRig rig;
    ASSERT_TRUE (rig.initialised);
    const int track = rig.engine->getPads().getCurrentPadTrack();

    // Note 82 is deck pad 3 in the controller's table.
    rig.controller (juce::MidiMessage::noteOn (10, 82, (juce::uint8) 127));
    ASSERT_EQ (rig.recorder.padHits.size(), 1u);
    EXPECT_EQ (rig.recorder.padHits[0].pad, 3);
    EXPECT_TRUE (rig.recorder.padHits[0].down);
    rig.controller (juce::MidiMessage::noteOff (10, 82));
    ASSERT_EQ (rig.recorder.padHits.size(), 2u);
    EXPECT_FALSE (rig.recorder.padHits[1].down);

    rig.engine->getMidiInputs().setPadSelectMode (true);
    rig.controller (juce::MidiMessage::noteOn (10, 36, (juce::uint8) 90)); // deck pad 1
    EXPECT_EQ (rig.recorder.selected, std::vector<int> { 1 });
    EXPECT_EQ (rig.recorder.padHits.size(), 2u);
    rig.engine->getMidiInputs().setPadSelectMode (false);

    // In note mode deck pad 0 (note 37) reports the pad's own trigger note and plays nothing.
    rig.engine->getMidiInputs().setControllerNoteMode (true);
    rig.controller (juce::MidiMessage::noteOn (10, 37, (juce::uint8) 64));
    ASSERT_EQ (rig.recorder.notes.size(), 1u);
    EXPECT_EQ (rig.recorder.notes[0].note, rig.engine->getPads().getPadSampler (track).getPadSettings (0).midiNote);
    // Backs up the check above: if pad 0's trigger note were 37, passing on the raw controller
    // note would satisfy that check as well.
    EXPECT_NE (rig.recorder.notes[0].note, 37);
    EXPECT_EQ (rig.recorder.padHits.size(), 2u);
}

TEST (AudioEngineMidiInputTest, SyncPadControllerLedsHandsTheDeckStateToTheController)
{
    MidiRig rig;
    ASSERT_TRUE (rig.initialised);
    const int track = rig.engine->getPads().getCurrentPadTrack();
    // The mute and timing correct are not arguments of the sync call, so they have to be set on
    // the engine first and reach the controller's state from there.
    rig.engine->getPads().setPadMuted (track, 6, true);
    rig.engine->getMidiInputs().setTimingCorrectOn (true);

    // Pad 20 is past the end of the deck and is expected to come out as 15, while 5 is kept as the
    // highlighted pad. The closing 3 leaves index 2 marked and index 3 unmarked.
    rig.engine->getMidiInputs().syncPadControllerLeds (20, true, 5, false, true, 3);
    const auto state = hxv::AudioEngineLockHolder::padControllerOf (*rig.engine).getState();
    EXPECT_EQ (state.selectedPad, 15);
    EXPECT_EQ (state.highlightedPad, 5);
    EXPECT_TRUE (state.padRecord);
    EXPECT_TRUE (state.overdub);
    EXPECT_TRUE (state.timingCorrect);
    EXPECT_TRUE (state.muted[6]);
    EXPECT_FALSE (state.muted[5]);
    EXPECT_TRUE (state.marked[2]);
    EXPECT_FALSE (state.marked[3]);
    EXPECT_FALSE (hxv::AudioEngineLockHolder::padControllerOf (*rig.engine).isConnected()); // no controller port here
}

TEST (AudioEngineMidiInputTest, AKeyboardPlaysThePadDeckTracksSamplerUnlessThePadIsMuted)
{
    MidiRig rig;
    ASSERT_TRUE (rig.initialised);
    const int track = rig.engine->getPads().getCurrentPadTrack();

    auto sample = std::make_shared<juce::AudioBuffer<float>> (2, 48000);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (sample->getWritePointer (ch), 0.5f, 48000);
    ASSERT_TRUE (rig.engine->getPads().setPadSampleBuffer (track, 0, sample, 0, 48000, "Test hit", 128));

    auto& sampler = rig.engine->getPads().getPadSampler (track);
    const int note = sampler.getPadSettings (0).midiNote;

    struct Case
    {
        bool muted;
        bool sounds;
    };
    for (const auto& c : { Case { false, true }, Case { true, false } })
    {
        SCOPED_TRACE (c.muted);
        // A voice left from the unmuted case would still be sounding in the muted one and make it
        // fail, so the voices are stopped before each note.
        sampler.stopAllVoices();
        rig.engine->getPads().setPadMuted (track, 0, c.muted);
        rig.recorder.notes.clear();

        rig.send (keyboardPort, "kbd", juce::MidiMessage::noteOn (1, note, (juce::uint8) 100));
        EXPECT_EQ (sampler.hasSoundingVoices(), c.sounds);
        ASSERT_EQ (rig.recorder.notes.size(), 1u); // reported either way
        EXPECT_EQ (rig.recorder.notes[0].note, note);
    }
}
