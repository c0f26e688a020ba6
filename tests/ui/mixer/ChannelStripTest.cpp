/*
 * Checks the mixer strips from outside: values set by code against moves made by a user, the
 * controls each kind of strip shows, dimming while a reference plays, and the painting of the
 * meters. A strip is built, given a size and a mode, then read back through its child controls.
 * User moves are imitated by setting the fader with a synchronous notification or by calling the
 * strip's mouse handler. The meter test compares two pictures of the same strip pixel by pixel.
 */
#include "ui/mixer/ChannelStrip.h"
#include "ui/mixer/MasterChannelStrip.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// Counts the strip's callbacks. The lambdas hold a pointer to this object, so it must stay where
// it is for as long as the strip may call them. Assigning either callback again on the strip
// replaces the counter.
struct Fired
{
    int volume = 0, send = 0;

    void attach (UI::ChannelStrip& strip)
    {
        strip.onVolumeChanged = [this] (float) { ++volume; };
        strip.onSendChanged = [this] (int, float) { ++send; };
    }
};
} // namespace

TEST (ChannelStrip, ValuesSetFromOutsideShowButNeverReportBack)
{
    UI::ChannelStrip strip ("Bass", UI::ChannelStrip::Kind::track);
    strip.setSize (90, 420);
    Fired fired;
    fired.attach (strip);

    // A gain of 5 is about 14 dB, above the top of the fader, so it is held at +12 dB and the
    // fader stands at 1.0.
    strip.setVolumeGain (5.0f);
    EXPECT_EQ (strip.getFader().getValue(), 1.0);
    EXPECT_EQ (strip.getVolumeLabel().getText(), "+12.0 dB");
    EXPECT_EQ (strip.getFader().getTooltip(), "Channel Volume: +12.0 dB (double-click for 0.0 dB)");

    // Not-a-number compares false with everything and can slip past plain range checks; the strip
    // has to show it as silence.
    strip.setVolumeGain (std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (strip.getVolumeLabel().getText(), "-inf");

    strip.setSendLevel (0, 0.356f);
    EXPECT_EQ (strip.getSendKnob (0).getTooltip(), "Aux Send A (Reverb): 36% (double-click to reset)");
    // Send levels are limited to 1.0. An index without a send is ignored on writing and reads back
    // as 0, so the caller need not check it first.
    strip.setSendLevel (1, 7.0f);
    EXPECT_EQ (strip.getSendLevel (1), 1.0f);
    EXPECT_EQ (strip.getSendKnob (1).getTooltip(), "Aux Send B (Delay): 100% (double-click to reset)");
    strip.setSendLevel (2, 0.5f); // no such send
    EXPECT_EQ (strip.getSendLevel (2), 0.0f);
    EXPECT_EQ (fired.volume, 0);
    EXPECT_EQ (fired.send, 0);

    // A user move does report, with the gain of the fader law.
    float reported = -1.0f;
    // This replaces the counting callback, which is why the counters are checked beforehand. The
    // start value of -1 would remain if no call came.
    strip.onVolumeChanged = [&reported] (float gain) { reported = gain; };
    // The synchronous notification runs the callback before setValue returns. Position 0.75 is
    // unity gain, so the strip reports 1.0 and shows 0.0 dB.
    strip.getFader().setValue (0.75, juce::sendNotificationSync);
    EXPECT_EQ (reported, 1.0f);
    EXPECT_EQ (strip.getVolumeLabel().getText(), "0.0 dB");
}

TEST (ChannelStrip, KindsShowTheirOwnControls)
{
    UI::ChannelStrip midi ("Lead", UI::ChannelStrip::Kind::track);
    UI::ChannelStrip audio ("Vox", UI::ChannelStrip::Kind::track);
    UI::ChannelStrip aux ("RET A: REV", UI::ChannelStrip::Kind::auxReturn);
    audio.setAudioTrackMode (true);

    for (auto* s : { &midi, &audio, &aux })
    {
        // All three strips get the same subtitle, so whether it shows depends on the kind and mode
        // alone.
        s->setSubtitle ("Piano");
        s->setSize (90, 420);
    }

    struct Case
    {
        UI::ChannelStrip* strip;
        bool pan, width, sends, solo, fx, subtitle;
    };

    // MIDI and audio strips share one kind and differ only by audio mode, which trades the width
    // knob and the subtitle for the FX button. An aux return has none of the listed controls; mute
    // and meter are on all three.
    const Case cases[] = { { &midi, true, true, true, true, false, true },
                           { &audio, true, false, true, true, true, false },
                           { &aux, false, false, false, false, false, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.strip->getNameLabel().getText());
        EXPECT_EQ (c.strip->getPanKnob().isVisible(), c.pan);
        EXPECT_EQ (c.strip->getWidthKnob().isVisible(), c.width);
        EXPECT_EQ (c.strip->getSendKnob (0).isVisible(), c.sends);
        EXPECT_EQ (c.strip->getSendKnob (1).isVisible(), c.sends);
        EXPECT_EQ (c.strip->getSoloButton().isVisible(), c.solo);
        EXPECT_EQ (c.strip->getFxButton().isVisible(), c.fx);
        EXPECT_EQ (c.strip->getSubtitleLabel().isVisible(), c.subtitle);
        EXPECT_TRUE (c.strip->getMuteButton().isVisible());
        EXPECT_TRUE (c.strip->getMeter().isVisible());
    }

    // In a 90-wide strip the fader is 36 wide beside an 8-pixel scale; the subtitle row goes to the
    // fader when the text is empty.
    EXPECT_EQ (midi.getFader().getWidth(), 36);
    EXPECT_EQ (midi.getScaleBounds().getWidth(), 8);
    // The height is taken while "Piano" is still shown, because clearing the text lays the strip
    // out again and gives the fader 11 more pixels.
    const int withSubtitle = midi.getFader().getHeight();
    midi.setSubtitle ({});
    EXPECT_EQ (midi.getFader().getHeight(), withSubtitle + 11);
    EXPECT_TRUE (midi.getBadgeBounds().isEmpty());
    EXPECT_EQ (audio.getBadgeBounds().getWidth(), 40);
    EXPECT_EQ (audio.getStripColour(), juce::Colour (0xff2196f3));

    // An aux return ignores audio mode, dimming and presses.
    int clicks = 0;
    aux.onClicked = [&clicks] (const juce::MouseEvent&) { ++clicks; };
    aux.setAudioTrackMode (true);
    aux.setReferenceDimmed (true);
    // A unit test of the strip's own press handling: it calls its mouseDown directly.
    aux.mouseDown (testsupport::mouseEventFor (aux, { 40.0f, 300.0f }));
    EXPECT_FALSE (aux.isAudioTrackMode());
    EXPECT_FALSE (aux.isReferenceDimmed());
    EXPECT_EQ (clicks, 0);
    // The aux return did not just hide the "Piano" it was given earlier; it never took the text.
    EXPECT_EQ (aux.getSubtitleLabel().getText(), "");
}

TEST (ChannelStrip, DimmingFadesMidiControlsAndExplainsTheReference)
{
    UI::ChannelStrip midi ("Keys", UI::ChannelStrip::Kind::track);
    midi.setSize (90, 420);
    // The send is set before dimming so that the end of the test can show that its real value,
    // 20%, comes back in the tooltip.
    midi.setSendLevel (0, 0.2f);
    midi.setReferenceDimmed (true);

    EXPECT_TRUE (midi.isReferenceDimmed());
    // JUCE stores a component's alpha in eight bits, so 0.45 comes back slightly changed and needs
    // a tolerance. Mute stays at full strength.
    EXPECT_NEAR (midi.getFader().getAlpha(), 0.45f, 0.01f);
    EXPECT_NEAR (midi.getMeter().getAlpha(), 0.4f, 0.01f);
    EXPECT_FLOAT_EQ (midi.getMuteButton().getAlpha(), 1.0f);
    EXPECT_EQ (midi.getFader().getTooltip(),
               "Master WAV reference active - move any MIDI fader or click Live Mix for per-track mixing");
    EXPECT_EQ (midi.getSendKnob (0).getTooltip(),
               "Master WAV reference active - adjust REV send or click Live Mix for Aux buses");
    EXPECT_EQ (midi.getVolumeLabel().findColour (juce::Label::textColourId), juce::Colour (0xff686874));

    // Audio mode ends the dimming; an audio strip cannot be dimmed.
    midi.setAudioTrackMode (true);
    EXPECT_FALSE (midi.isReferenceDimmed());
    midi.setReferenceDimmed (true);
    EXPECT_FALSE (midi.isReferenceDimmed());
    // Leaving the dimmed state must undo all of it: the faded controls as well as the replaced
    // tooltips.
    EXPECT_FLOAT_EQ (midi.getFader().getAlpha(), 1.0f);
    EXPECT_EQ (midi.getSendKnob (0).getTooltip(), "Aux Send A (Reverb): 20% (double-click to reset)");
}

TEST (ChannelStrip, MetersPaintWhatTheirStripPaintsBehindThemSoTheirRepaintsPaintOnlyThemselves)
{
    UI::ChannelStrip midi ("Lead", UI::ChannelStrip::Kind::track);
    UI::ChannelStrip selected ("Keys", UI::ChannelStrip::Kind::track);
    UI::ChannelStrip selectedLater ("Bass", UI::ChannelStrip::Kind::track);
    UI::ChannelStrip audio ("Vox", UI::ChannelStrip::Kind::track);
    UI::ChannelStrip aux ("RET A: REV", UI::ChannelStrip::Kind::auxReturn);
    UI::MasterChannelStrip master;
    audio.setAudioTrackMode (true);
    // This strip is selected before it has a size, while selectedLater is selected after its
    // layout. A meter has to take up the strip's background in either order.
    selected.setSelected (true);

    struct Case
    {
        const char* name;
        juce::Component* strip;
        UI::LevelMeter* meter;
    };

    const Case cases[] = { { "track", &midi, &midi.getMeter() },
                           { "selected track", &selected, &selected.getMeter() },
                           { "track selected once sized", &selectedLater, &selectedLater.getMeter() },
                           { "audio track", &audio, &audio.getMeter() },
                           { "aux return", &aux, &aux.getMeter() },
                           { "master", &master, &master.getMeter() } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.strip->setSize (90, 420);
        c.meter->setLevels (0.9f, 0.3f, 1.0f, 0.5f);
        if (c.strip == &selectedLater)
            selectedLater.setSelected (true);
        EXPECT_FALSE (c.meter->getBounds().isEmpty());
        // JUCE does not paint the parent behind an opaque child, so a meter repaint costs only the
        // meter. In return the meter must fill its whole area with exactly what the strip would
        // have painted there.
        EXPECT_TRUE (c.meter->isOpaque());

        // The strip as it looks with the meter filling its area itself, and as it looks with the
        // meter drawn over the strip's own paint: the same pixels.
        const auto opaque = c.strip->createComponentSnapshot (c.strip->getLocalBounds());
        // A transparent backdrop makes the meter non-opaque, so the strip's own paint shows
        // through. The levels stay the same, which leaves the background as the only thing that
        // can differ between the two pictures.
        c.meter->setBackdrop (juce::Colours::transparentBlack, juce::Colours::transparentBlack);
        EXPECT_FALSE (c.meter->isOpaque());
        const auto overStrip = c.strip->createComponentSnapshot (c.strip->getLocalBounds());

        // Counting the pixels gives one failure with the size of the difference, where a check per
        // pixel could give up to 37800 for a 90 by 420 strip.
        int differing = 0;
        for (int y = 0; y < opaque.getHeight(); ++y)
            for (int x = 0; x < opaque.getWidth(); ++x)
                differing += opaque.getPixelAt (x, y) != overStrip.getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (differing, 0);
    }
}
