#include "ui/mixer/LevelMeter.h"
#include "ui/PostedMessages.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <limits>


TEST (LevelMeter, AFullScalePeakLightsOnlyItsSideUntilAClick)
{
    UI::LevelMeter meter;
    meter.setSize (18, 200);
    int resets = 0;
    meter.onReset = [&resets] { ++resets; };

    meter.setLevels (0.5f, 0.5f, 1.0f, 0.2f);
    EXPECT_TRUE (meter.isClipped (0));
    EXPECT_FALSE (meter.isClipped (1));
    EXPECT_FLOAT_EQ (meter.getPeakHold (0), 1.0f);
    EXPECT_FLOAT_EQ (meter.getPeakHold (1), 0.5f);

    // The lamp stays lit while the peak line itself falls after its hold.
    for (int i = 0; i < 90; ++i)
        meter.tick (1.0f / 30.0f);

    EXPECT_TRUE (meter.isClipped (0));
    EXPECT_LT (meter.getPeakHold (0), 1.0f);

    const auto image = meter.createComponentSnapshot (meter.getLocalBounds());
    EXPECT_GT (image.getPixelAt (4, 3).getRed(), 200);   // left lamp lit
    EXPECT_LT (image.getPixelAt (14, 3).getRed(), 100);  // right lamp dark

    // A unit test of the meter's own press handling: it calls the meter's mouseDown directly.
    // A click always ends in one reset call, whether or not something was held.
    meter.mouseDown (testsupport::mouseEventFor (meter, { 5.0f, 5.0f }));
    EXPECT_FALSE (meter.isAnyClipped());
    EXPECT_EQ (meter.getPeakHold (0), 0.0f);
    EXPECT_EQ (resets, 1);
    meter.mouseDown (testsupport::mouseEventFor (meter, { 5.0f, 5.0f }));
    EXPECT_EQ (resets, 2);
    meter.resetPeakAndClip(); // nothing held: no call
    EXPECT_EQ (resets, 2);
}

TEST (LevelMeter, DecayIsTwentyDecibelsPerSecondWithStepsCutToAQuarter)
{
    UI::LevelMeter meter;
    meter.setLevels (0.5f, 0.5f, 0.0f, 0.0f);
    meter.setLevels (0.0f, 0.0f, 0.0f, 0.0f);
    meter.tick (2.0f);
    EXPECT_NEAR (meter.getDisplayedLevel (0), 0.28117f, 1.0e-4f);

    // A held peak stays 1.5 s, then falls at 20 dB/s, never below the displayed level. Quarter
    // seconds add up exactly.
    UI::LevelMeter held;
    held.setLevels (0.0f, 0.0f, 0.9f, 0.9f);

    for (int i = 0; i < 6; ++i)
    {
        held.tick (0.25f);
        EXPECT_FLOAT_EQ (held.getPeakHold (0), 0.9f) << i;
    }

    held.tick (0.25f);
    held.tick (0.25f);
    EXPECT_NEAR (held.getPeakHold (0), 0.9f * std::pow (10.0f, -10.0f / 20.0f), 1.0e-5f);

    held.setLevels (0.3f, 0.3f, 0.0f, 0.0f);

    for (int i = 0; i < 60; ++i)
        held.tick (1.0f / 30.0f);

    EXPECT_NEAR (held.getPeakHold (0), 0.3f, 1.0e-6f);
}

TEST (LevelMeter, SilenceAndBadInputLeaveNothingAndTinyMetersDrawNothing)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    UI::LevelMeter meter;
    meter.setBounds (0, 0, 18, 200);

    struct Case
    {
        float l, r, pl, pr;
    };

    const Case cases[] = { { 0.0004f, 0.0004f, 0.0004f, 0.0f },
                           { nan, -1.0f, std::numeric_limits<float>::infinity(), nan } };

    for (const auto& c : cases)
    {
        meter.setLevels (c.l, c.r, c.pl, c.pr);
        meter.tick (nan);
        meter.tick (-1.0f);
        meter.tick (1.0f / 30.0f);
        EXPECT_EQ (meter.getPeakHold (0), 0.0f);
        EXPECT_EQ (meter.getPeakHold (1), 0.0f);
        EXPECT_FALSE (meter.isAnyClipped());
        EXPECT_EQ (meter.getDisplayedLevel (1), 0.0f);
    }

    EXPECT_EQ (meter.getDisplayedLevel (0), 0.0f);

    // Too narrow or too short to draw: the snapshot stays transparent.
    meter.setBounds (0, 0, 3, 200);
    meter.setLevels (1.0f, 1.0f, 1.0f, 1.0f);
    const auto tiny = meter.createComponentSnapshot (meter.getLocalBounds());
    EXPECT_EQ (tiny.getPixelAt (1, 100).getAlpha(), 0);
    meter.setBounds (0, 0, 18, 9);
    const auto flat = meter.createComponentSnapshot (meter.getLocalBounds());
    EXPECT_EQ (flat.getPixelAt (9, 4).getAlpha(), 0);
}

TEST (LevelMeter, AChangeRepaintsOnlyTheRowsWhereTheMarksMovedAndAnOpaqueMeterPaintsNothingBehindIt)
{
    // What the window paints behind the meter, and where.
    struct Host : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colours::darkgrey);
            clips.add (g.getClipBounds());
        }
        juce::Array<juce::Rectangle<int>> clips;
    };

    Host host;
    host.setBounds (0, 0, 40, 420);
    UI::LevelMeter meter;
    meter.setBounds (10, 10, 18, 400);
    host.addAndMakeVisible (meter);
    host.addToDesktop (0);
    host.setVisible (true);
    auto* peer = host.getPeer();
    ASSERT_NE (peer, nullptr);
    ASSERT_TRUE (testsupport::runUntil ([&] { return host.isShowing(); }));

    const auto paintNow = [&]
    {
        host.clips.clear();
        testsupport::runUntil ([&] { peer->performAnyPendingRepaintsNow(); return host.clips.size() > 0; });
    };

    struct Case
    {
        const char* name;
        float before, after;
    };

    const Case cases[] = { { "rise", 0.25f, 0.3f }, { "fall", 0.5f, 0.45f }, { "tiny step", 0.7f, 0.7001f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A late expose of the whole window merges with the meter's rows on a loaded display;
        // such a round says nothing, so it is tried again.
        bool rowsAlone = false;
        for (int round = 0; round < 8 && ! rowsAlone; ++round)
        {
            meter.resetPeakAndClip();
            meter.setLevels (c.before, c.before, 0.0f, 0.0f);
            for (int i = 0; i < 200; ++i) // lets the peak hold and the display settle
                meter.tick (1.0f / 30.0f);
            meter.setLevels (c.before, c.before, 0.0f, 0.0f);
            paintNow();

            meter.setLevels (c.after, c.after, 0.0f, 0.0f);
            meter.tick (1.0f / 30.0f);
            paintNow();

            bool wholeWindow = false;
            for (const auto& clip : host.clips)
            {
                rowsAlone = rowsAlone || (clip.getWidth() == 18 && clip.getHeight() < 80);
                wholeWindow = wholeWindow || clip.contains (host.getLocalBounds());
            }
            if (! wholeWindow)
                break;
        }
        EXPECT_TRUE (rowsAlone) << (host.clips.isEmpty() ? juce::String() : host.clips.getLast().toString());
    }

    // An opaque meter fills its own area: its changes paint nothing of the window behind it.
    meter.setBackdrop (juce::Colours::darkgrey, juce::Colours::transparentBlack);
    // Opaque now, so its own repaint may paint nothing of the host: what is owed is drawn, not waited for.
    peer->performAnyPendingRepaintsNow();
    testsupport::runMessagesPostedSoFar();
    peer->performAnyPendingRepaintsNow();
    host.clips.clear();
    meter.setLevels (0.9f, 0.9f, 0.9f, 0.9f);
    peer->performAnyPendingRepaintsNow();
    testsupport::runMessagesPostedSoFar();
    peer->performAnyPendingRepaintsNow();
    for (const auto& clip : host.clips)
        EXPECT_FALSE (meter.getBounds().contains (clip)) << clip.toString();

    // A meter under a hidden parent repaints nothing of the window (a late expose of the whole
    // window may still come).
    juce::Component hidden;
    hidden.setBounds (host.getLocalBounds());
    host.addChildComponent (hidden);
    UI::LevelMeter covered;
    covered.setBounds (10, 10, 18, 400);
    hidden.addAndMakeVisible (covered);
    host.clips.clear();
    covered.setLevels (0.9f, 0.9f, 0.9f, 0.9f);
    peer->performAnyPendingRepaintsNow();
    testsupport::runMessagesPostedSoFar();
    peer->performAnyPendingRepaintsNow();
    for (const auto& clip : host.clips)
        EXPECT_NE (clip.getWidth(), 18) << clip.toString();
    host.removeFromDesktop();
}
