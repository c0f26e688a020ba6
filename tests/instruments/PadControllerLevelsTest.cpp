/*
 * Checks the pad controller's pure helper functions against fixed tables, then the stored
 * transport state of a real output object. The first test covers the step, parameter and bank
 * mappings, the next two cover the bytes and colour values sent to the hardware, and the last
 * opens no port. The tables include arguments outside the valid range, because the helpers clamp
 * or fall back instead of failing.
 */
#include "instruments/PadControllerOutput.h"

#include <gtest/gtest.h>

TEST (PadControllerLevels, SixteenLevelsStepsAndBankTransposition)
{
    struct Case
    {
        int step;
        int tune;
        float decayMs;
        float cutoffHz;
    };
    // Steps clamp to 0..15 and tune is the step minus 7. Decay and cutoff rise by equal ratios,
    // not equal amounts: step 7 gives 25 * 80^(7/15), about 193.2 ms.
    const Case cases[] = {
        { -3, -7, 25.0f, 220.0f },  { 0, -7, 25.0f, 220.0f },        { 7, 0, 193.2f, 1804.8f },
        { 15, 8, 2000.0f, 20000.0f }, { 40, 8, 2000.0f, 20000.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.step);
        EXPECT_EQ (hxv::sixteenLevelsTuneSemitones (c.step), c.tune);
        EXPECT_NEAR (hxv::sixteenLevelsDecayMs (c.step), c.decayMs, c.decayMs * 0.001f);
        EXPECT_NEAR (hxv::sixteenLevelsCutoffHz (c.step), c.cutoffHz, c.cutoffHz * 0.001f);
    }

    const std::pair<int, const char*> names[] = { { 0, "Velocity" }, { 1, "Tune" }, { 2, "Decay" },
                                                  { 3, "Filter" },   { 4, "Velocity" }, { -1, "Velocity" } };
    for (const auto& [parameter, name] : names)
        EXPECT_EQ (hxv::sixteenLevelsParameterName (parameter), juce::String (name)) << parameter;

    const std::pair<int, int> banks[] = { { -2, 0 }, { 0, 0 }, { 1, 12 }, { 2, 24 }, { 3, -12 }, { 9, -12 } };
    for (const auto& [bank, semitones] : banks)
        EXPECT_EQ (hxv::bankTransposeSemitones (bank), semitones) << bank;
}

TEST (PadControllerLevels, MessageBuildersKeepEveryByteInRange)
{
    // 200 clamps to 0x7F and -4 to 0, since a data byte above 0x7F would read as a status byte.
    const auto sysEx = hxv::makePadColourSysEx (5, 200, -4, 64);
    const juce::uint8 expected[] = { 0xF0, 0x47, 0x47, 0x4A, 0x65, 0x00, 0x04, 0x05, 0x7F, 0x00, 0x40, 0xF7 };
    ASSERT_EQ (sysEx.getRawDataSize(), 12);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (sysEx.getRawData()[i], expected[i]) << i;

    const auto led = hxv::makeButtonLedMessage (82, 300);
    ASSERT_EQ (led.getRawDataSize(), 3);
    EXPECT_EQ (led.getRawData()[0], 0xB0);
    EXPECT_EQ (led.getRawData()[1], 82);
    EXPECT_EQ (led.getRawData()[2], 127);
}

TEST (PadControllerLevels, ControlChangeColourModelsSendThreeLevels)
{
    struct Case { hxv::PadColour colour; int value; };
    // The brightest channel decides, not the sum: 96 + 10 still gives 1, while a single 97 gives
    // 2.
    const Case cases[] = {
        { { 0, 0, 0 }, 0 }, { { 96, 10, 0 }, 1 }, { { 0, 0, 97 }, 2 }, { { 1, 0, 0 }, 1 }, { { 127, 127, 127 }, 2 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (hxv::padColourControllerValue (c.colour), c.value) << c.colour.r << " " << c.colour.g << " " << c.colour.b;
}

TEST (PadControllerLevels, SetPlayingStoresTheTransportWithoutAPort)
{
    hxv::PadControllerOutput output;
    output.setPlaying (true);
    EXPECT_TRUE (output.getState().playing);
    output.setPlaying (false);
    EXPECT_FALSE (output.getState().playing);
}
