/*
 * Checks the pad controller helpers as plain functions: port names to models, notes to pads and
 * button commands, deck states to colours and LED values, and colours to MIDI data. The mapping
 * tests walk a table of input and expected output. No object is shared between tests, so a new
 * case is just a new row.
 */
#include "instruments/PadControllerOutput.h"

#include <gtest/gtest.h>

TEST (PadControllerOutputTest, RecognisesControllerPortsAndModels)
{
    struct Case
    {
        const char* name;
        bool controller;
        int model;
    };
    // The letters "MPC" alone are not enough: "Some MPC" is refused while "Some MPC Public" is
    // accepted with model 3. Each refused name pairs with model 0.
    const Case cases[] = {
        { "MPC Studio mk2 Public", true, 1 }, { "MPC Studio mk2 Private", true, 1 },
        { "MPC Studio Black", true, 2 },      { "MPC One MIDI", true, 3 },
        { "Akai MPK Mini (MPC mode)", false, 0 }, { "MPC Midi Port 1", false, 0 },
        { "Microsoft GS Wavetable", false, 0 },  { "Some MPC Public", true, 3 },
        { "Some MPC", false, 0 },               { "", false, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (hxv::isPadControllerPortName (c.name), c.controller);
        EXPECT_EQ (hxv::padControllerModelForPort (c.name), c.model);
    }

    // Both mk2 ports count as controller ports, but only the public one is preferred for output.
    EXPECT_TRUE (hxv::isPreferredControllerOutputPort ("MPC Studio mk2 Public"));
    EXPECT_FALSE (hxv::isPreferredControllerOutputPort ("MPC Studio mk2 Private"));
}

TEST (PadControllerOutputTest, MapsNotesButtonsAndRelativeValues)
{
    // Two notes may share a pad, as 82 and 39 do with pad 3; -1 means the note belongs to no pad.
    const std::pair<int, int> padNotes[] = { { 37, 0 }, { 36, 1 }, { 82, 3 }, { 53, 15 }, { 39, 3 }, { 60, -1 }, { 20, -1 } };
    for (const auto& [note, pad] : padNotes)
    {
        SCOPED_TRACE (note);
        EXPECT_EQ (hxv::padIndexForControllerNote (note), pad);
    }

    // Above 64 the step is the value minus 128, so 65 gives -63 and 127 gives -1. The edges: 64
    // gives 0, 200 gives the same as 127, and a negative value gives 0.
    const std::pair<int, int> relative[] = { { 64, 0 }, { 65, -63 }, { 127, -1 }, { 200, -1 }, { 1, 1 }, { -3, 0 } };
    for (const auto& [value, delta] : relative)
    {
        SCOPED_TRACE (value);
        EXPECT_EQ (hxv::decodeRelativeControllerValue (value), delta);
    }

    // Note 82 is command 1 here but pad 3 in the table above, so the note number alone does not
    // tell a button from a pad.
    const std::pair<int, int> buttons[] = { { 82, 1 }, { 83, 2 }, { 81, 3 }, { 4, 19 }, { 11, 15 }, { 78, 26 }, { 0, 28 } };
    for (const auto& [note, command] : buttons)
    {
        SCOPED_TRACE (note);
        EXPECT_EQ (hxv::controllerButtonCommand (note), command);
    }
}

TEST (PadControllerOutputTest, ColoursAndLedStatesFollowTheDeck)
{
    hxv::PadDeckState state;
    state.sixteenLevels = true;
    state.sixteenLevelsParameter = 1;
    EXPECT_EQ (hxv::padColourFor (7, state), (hxv::PadColour { 72, 72, 72 }));
    EXPECT_EQ (hxv::padColourFor (0, state), (hxv::PadColour { 7, 24, 14 }));

    hxv::PadDeckState mute;
    mute.muteMode = true;
    mute.muted[2] = true;
    EXPECT_EQ (hxv::padColourFor (2, mute), (hxv::PadColour { 40, 4, 4 }));
    EXPECT_EQ (hxv::buttonLedStateFor (4, mute), 3);
    EXPECT_EQ (hxv::buttonLedStateFor (4, state), 2);

    hxv::PadDeckState playing;
    playing.playing = true;
    EXPECT_EQ (hxv::buttonLedStateFor (82, playing), 2);
    EXPECT_EQ (hxv::buttonLedStateFor (81, playing), 1);
    EXPECT_EQ (hxv::buttonPressedLedState (9, true), 3);
    EXPECT_EQ (hxv::buttonPressedLedState (73, true), 2);

    const auto lit = hxv::brightenPadColour ({ 0, 0, 0 }, 0.0f); // the softest hit still lifts the colour
    EXPECT_EQ (lit, (hxv::PadColour { 79, 79, 71 }));
}

TEST (PadControllerOutputTest, PadColourMessagesKeepEveryDataByteBelow128)
{
    // The 200 must arrive as 0x7f, because a byte with the top bit set inside a SysEx message
    // would be read as a status byte.
    const auto sysEx = hxv::makePadColourSysEx (3, 200, 10, 127);
    const juce::uint8 expected[] = { 0xf0, 0x47, 0x47, 0x4a, 0x65, 0x00, 0x04, 0x03, 0x7f, 0x0a, 0x7f, 0xf7 };
    // Stops the test on a wrong size, so the loop below cannot read past the message.
    ASSERT_EQ (sysEx.getRawDataSize(), (int) sizeof (expected));
    for (size_t i = 0; i < sizeof (expected); ++i)
        EXPECT_EQ (sysEx.getRawData()[i], expected[i]) << i;

    struct Case { hxv::PadColour colour; int value; };
    // The rows fit a rule on the brightest component: 0 gives 0, 1 and 96 give 1, 97 and 255 give
    // 2.
    const Case cases[] = { { { 0, 0, 0 }, 0 }, { { 96, 10, 10 }, 1 }, { { 10, 97, 10 }, 2 }, { { 1, 0, 0 }, 1 }, { { 0, 0, 255 }, 2 } };
    for (const auto& c : cases)
        EXPECT_EQ (hxv::padColourControllerValue (c.colour), c.value) << c.colour.r << " " << c.colour.g << " " << c.colour.b;
}
