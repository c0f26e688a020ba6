#include "ui/mixer/MasterChannelStrip.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <limits>

TEST (MasterChannelStrip, PeakHoldFollowsTheResetWindowAndClipping)
{
    UI::MasterChannelStrip master;
    master.setSize (108, 420);
    auto& button = master.getPeakHoldButton();
    EXPECT_EQ (button.getButtonText(), "-inf");

    master.setMeterLevels (0.5f, 0.4f, 0.6f, 0.3f);
    EXPECT_EQ (button.getButtonText(), "-4.4 dB");

    // Inside the reset window readings below full scale do not raise the hold ...
    master.resetPeakHold();
    master.setMeterLevels (0.5f, 0.4f, 0.6f, 0.3f);
    EXPECT_EQ (master.getPeakHold(), 0.0f);
    EXPECT_EQ (button.getButtonText(), "-inf");
    EXPECT_EQ (button.findColour (juce::TextButton::textColourOffId), juce::Colour (0xff00d4aa));

    // ... but a full-scale level does, and closes the window.
    master.setMeterLevels (1.0f, 0.5f, 0.9f, 0.9f);
    EXPECT_EQ (master.getPeakHold(), 1.0f);
    EXPECT_EQ (master.getResetWindow(), 0.0f);
    EXPECT_EQ (button.getButtonText(), "0.0 dB");
    EXPECT_EQ (button.findColour (juce::TextButton::textColourOffId), juce::Colour (0xffffb74d));

    // A clipping peak shows CLIP with the largest hold.
    master.setMeterLevels (0.5f, 0.5f, 1.4125375f, 0.5f);
    EXPECT_EQ (button.getButtonText(), "CLIP +3.0");
    EXPECT_EQ (button.findColour (juce::TextButton::buttonColourId), juce::Colour (0xffff2a2a));

    // A unit test of the strip's meter press handling: it calls the meter's mouseDown directly.
    // Clicking the meter resets meter and hold once, although the meter calls back.
    master.getMeter().mouseDown (testsupport::mouseEventFor (master.getMeter(), { 5.0f, 50.0f }));
    EXPECT_FALSE (master.getMeter().isAnyClipped());
    EXPECT_EQ (master.getPeakHold(), 0.0f);
    EXPECT_FLOAT_EQ (master.getResetWindow(), 0.25f);

    // The window closes after 0.25 s of meter time.
    for (int i = 0; i < 8; ++i)
        master.tickMeter (1.0f / 30.0f);

    EXPECT_EQ (master.getResetWindow(), 0.0f);
    master.setMeterLevels (0.1f, 0.1f, 0.1f, 0.1f);
    EXPECT_EQ (button.getButtonText(), "-20.0 dB");
}

TEST (MasterChannelStrip, VolumeTextsAndPeakText)
{
    UI::MasterChannelStrip master;
    master.setSize (108, 420);
    int volumeCalls = 0, muteCalls = 0;
    master.onVolumeChanged = [&volumeCalls] (float) { ++volumeCalls; };
    master.onMuteChanged = [&muteCalls] (bool) { ++muteCalls; };

    master.setVolumeGain (std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (master.getVolumeLabel().getText(), "0.0 dB");
    master.setVolumeGain (2.0f);
    EXPECT_EQ (master.getVolumeLabel().getText(), "+6.0 dB");
    EXPECT_EQ (master.getFader().getTooltip(), "Master Bus Volume: +6.0 dB (double-click for 0.0 dB)");
    master.setMuted (true);
    EXPECT_TRUE (master.getMuteButton().getToggleState());
    EXPECT_EQ (volumeCalls + muteCalls, 0);

    // In the 108-pixel strip the scale is 30 wide and the fader 34.
    EXPECT_EQ (master.getScaleBounds().getWidth(), 30);
    EXPECT_EQ (master.getFader().getWidth(), 34);

    const std::pair<float, const char*> texts[] = { { 10.0f, "+20.0 dB" }, { 1.0f, "0.0 dB" },
                                                    { 0.0001f, "-inf" },   { 0.5f, "-6.0 dB" },
                                                    { std::numeric_limits<float>::infinity(), "-inf" } };

    for (auto [gain, text] : texts)
        EXPECT_EQ (UI::MasterChannelStrip::formatPeakHoldText (gain), juce::String (text)) << gain;
}
