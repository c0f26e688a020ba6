/*
 * Checks a track header's layout, meter, fader text, naming, take chips and badge dragging, along
 * with its two-way link to the track's ValueTree. The fixture's makeHeader creates a header, and
 * tracks.back() is then the tree of the header made last, so a test has to change that tree before
 * it makes another. Changes to the tree should show up in the header, and changes to its controls
 * should reach the tree and, for actions such as mute, the listener. Several tests read the
 * header's members directly instead of going through the screen.
 */
#include "TrackHeaderTestSupport.h"

#include "ui/mixer/FaderLaw.h"

namespace headertest
{
namespace
{
juce::MouseEvent mouseAt (juce::Component& c, juce::Point<int> local, juce::ModifierKeys mods = {})
{
    return testsupport::mouseEventFor (c, local.toFloat(), mods);
}

// Calls paint directly, so child components are not drawn. The size is raised to at least 1 by 1
// because an image cannot be empty. Both callers paint before they use the badge.
void paintOnce (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
    juce::Graphics g (image);
    c.paint (g);
}
} // namespace

using TrackHeaderTest = HeaderFixture;

TEST_F (TrackHeaderTest, LayoutKeepsControlsInsideAndNeverNegative)
{
    struct Case
    {
        bool audio;
        int width, height;
    };
    // The 18 pixel cases are narrower than the 22 pixel strip at the left, which is where
    // subtracting widths could go below zero.
    for (auto c : { Case { false, 150, 92 }, Case { true, 150, 92 }, Case { false, 150, 300 }, Case { true, 18, 92 },
                    Case { false, 18, 40 }, Case { false, 400, 92 } })
    {
        SCOPED_TRACE (juce::String (c.audio ? "audio " : "midi ") + juce::String (c.width) + "x" + juce::String (c.height));
        auto& header = makeHeader (c.audio, 0, c.width, c.height);
        for (auto* child : header.getChildren())
        {
            const auto b = child->getBounds();
            EXPECT_GE (b.getWidth(), 0);
            EXPECT_GE (b.getHeight(), 0);
            // Controls that do not apply have empty bounds, so the position limits are checked
            // just for those that take up space.
            if (! b.isEmpty())
            {
                // The limit stays at 84 even for the 300 pixel header, so extra height does not
                // push the controls further down.
                EXPECT_LE (b.getBottom(), 84);
                EXPECT_GE (b.getX(), juce::jmin (c.width, 22) + 5 - 1);
            }
        }
        if (c.width < 22)
        {
            paintOnce (header);
            EXPECT_EQ (header.badgeBounds.getWidth(), c.width - 4);
        }
        // Audio-only and MIDI-only controls are hidden with empty bounds on the other kind.
        EXPECT_EQ (header.instrumentCombo.getBounds().isEmpty(), c.audio || c.width < 22);
        // Visibility depends on the kind of track alone: the 18 pixel audio header still has this
        // picker marked visible.
        EXPECT_EQ (header.inputChannelCombo.isVisible(), c.audio);
    }
}

TEST_F (TrackHeaderTest, MeterRisesAtOnceAndFallsAllTheWayToZeroInSilence)
{
    auto& header = makeHeader (false);
    header.setMeterLevels (1.0f, 1.0f);
    EXPECT_FLOAT_EQ (header.meterLevel, 1.0f);
    EXPECT_FLOAT_EQ (header.meterPeak, 1.0f);

    header.setMeterLevels (0.0f, 0.0f);
    // One silent update takes 0.16 off the level but 0.08 off the peak, so the peak mark lingers
    // above the falling bar.
    EXPECT_NEAR (header.meterLevel, 0.84f, 1.0e-6f);
    EXPECT_NEAR (header.meterPeak, 0.92f, 1.0e-6f);

    // Silence at the arrangement's tick rate must clear the meter, not leave a lit sliver.
    for (int i = 0; i < 200; ++i)
        header.setMeterLevels (0.0f, 0.0f);
    EXPECT_EQ (header.meterLevel, 0.0f);
    EXPECT_EQ (header.meterPeak, 0.0f);

    header.setMeterLevels (0.001f, 0.0001f); // -60 dB is position 0
    EXPECT_EQ (header.meterLevel, 0.0f);
}

TEST_F (TrackHeaderTest, TreeDrivesTheHeaderAndControlsWriteBack)
{
    auto& header = makeHeader (false);
    // A ValueTree is a handle to shared data, so setting a property on this copy changes the very
    // track the header is listening to.
    auto track = tracks.back();

    track.setProperty (IDs::pan, 0.5, nullptr);
    EXPECT_DOUBLE_EQ (header.panSlider.getValue(), 0.5);
    track.setProperty (IDs::volume, 1.0, nullptr);
    EXPECT_FLOAT_EQ ((float) header.volumeSlider.getValue(), 0.75f);
    EXPECT_EQ (header.volumeSlider.getTooltip(), "Track Volume (0.0 dB, double-click for 0.0 dB)");

    // A macro change is not a header change: the header's own copy stays as it was.
    header.muted = true;
    // The field was set by hand to disagree with the tree. It survives the macro change but is
    // overwritten by the pan change below, which makes the header read the tree again, mute
    // included.
    track.setProperty ("synthMacroDrive", 0.3, nullptr);
    EXPECT_TRUE (header.muted);
    track.setProperty (IDs::pan, 0.0, nullptr);
    EXPECT_FALSE (header.muted);

    click (header.muteButton);
    EXPECT_TRUE ((bool) track.getProperty (IDs::mute));
    EXPECT_EQ (listener.calls.back(), "mute:1");

    header.volumeSlider.setValue (0.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ ((float) track.getProperty (IDs::volume), 0.0f);

    struct Case
    {
        juce::String instrumentId, gmName, expected;
    };
    // An instrument name alone is no voice: the header names the track's default, as the engine plays it.
    for (auto& c : { Case { "", "Piano", "default_sine" }, Case { "", "", "default_sine" },
                     Case { "analog:x", "Piano", "analog:x" } })
    {
        SCOPED_TRACE (c.expected);
        track.setProperty (IDs::midiInstrumentName, c.gmName, nullptr);
        track.setProperty (IDs::instrumentId, c.instrumentId, nullptr);
        EXPECT_EQ (header.instrumentId, c.expected);
    }
}

TEST_F (TrackHeaderTest, FaderLawAndDecibelText)
{
    struct Case
    {
        float gain;
        juce::String text;
    };
    for (auto c : { Case { 1.0f, "0.0 dB" }, Case { 0.8f, "-1.9 dB" }, Case { 0.0f, "-inf" }, Case { 2.0f, "+6.0 dB" },
                    Case { 10.0f, "+12.0 dB" } })
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (UI::formatGainAsDecibels (c.gain), c.text);
        // The range leaves out silence, which has no finite decibel value, and the gain of 10,
        // which is +20 dB but shown as +12.0. The +12 dB limit is a gain of about 3.98.
        if (c.gain > 0.0f && c.gain < 3.9f)
        {
            EXPECT_NEAR (UI::faderPositionToGain (UI::gainToFaderPosition (c.gain)), c.gain, 1.0e-4f);
        }
    }
    EXPECT_FLOAT_EQ (UI::faderPositionToGain (0.75f), 1.0f);
    EXPECT_FLOAT_EQ (UI::gainToFaderPosition (1.0f), 0.75f);

    // A header with no track attached starts at -1.9 dB, the text for a gain of 0.8.
    UI::TrackHeaderComponent fresh (0);
    EXPECT_EQ (fresh.volumeSlider.getTooltip(), "Track Volume (-1.9 dB, double-click for 0.0 dB)");
}

TEST_F (TrackHeaderTest, NamesFollowTheIndexOnlyWhenDefault)
{
    auto& header = makeHeader (false, 2);
    // Names count from one while indices count from zero, so index 0 turns the default name into
    // "Track 1", in the tree as well. "Bass" is not a default name and survives the later move to
    // index 4.
    header.setTrackIndex (0);
    EXPECT_EQ (header.trackName, "Track 1");
    EXPECT_EQ (tracks.back().getProperty (IDs::name).toString(), "Track 1");

    header.setTrackName ("Bass");
    header.setTrackIndex (4);
    EXPECT_EQ (header.trackName, "Bass");

    header.nameLabel.setText ("", juce::sendNotificationSync);
    EXPECT_EQ (listener.calls.back(), "name:");
    EXPECT_EQ (tracks.back().getProperty (IDs::name).toString(), "");
    // The pan change makes the header refresh from the tree, which must not bring back a default
    // name where the user cleared it.
    tracks.back().setProperty (IDs::pan, 0.2, nullptr);
    EXPECT_EQ (header.nameLabel.getText(), "");
}

TEST_F (TrackHeaderTest, TakeChipsFollowCountSpaceAndActiveTake)
{
    struct Case
    {
        int width, count, active;
        size_t chips;
        // The active take is kept within the number of takes: 0 of 3 becomes 1, and 5 of 0 becomes
        // 0. It is not tied to the chips, since take 8 of 8 stays active with six chips shown.
        int expectedActive;
    };
    // At the arrangement's 150 pixels only two chips fit beside the picker.
    for (auto c : { Case { 250, 1, 1, 0, 1 }, Case { 250, 3, 0, 3, 1 }, Case { 250, 8, 6, 6, 6 }, Case { 250, 8, 8, 6, 8 },
                    Case { 150, 3, 2, 0, 2 }, Case { 150, 2, 2, 2, 2 }, Case { 120, 2, 2, 0, 2 },
                    Case { 250, 0, 5, 0, 0 } })
    {
        SCOPED_TRACE (juce::String (c.width) + " " + juce::String (c.count) + " " + juce::String (c.active));
        auto& header = makeHeader (false, 0, c.width);
        // Measured before the takes are set, because chips take their space from the picker. When
        // none are shown, the picker has to keep its full width.
        const int pickerWidth = header.instrumentCombo.getWidth();
        header.setTakeInfo (c.count, c.active, { 1, -1 });
        EXPECT_EQ (header.takeChipBounds.size(), c.chips);
        EXPECT_EQ (header.activeTake, c.expectedActive);
        if (c.chips == 0)
            EXPECT_EQ (header.instrumentCombo.getWidth(), pickerWidth);
        else if (! header.takeChipBounds.empty())
        {
            EXPECT_LE (header.takeChipBounds.back().getRight(), header.getWidth());
        }
    }
}

TEST_F (TrackHeaderTest, BadgeDragMovesOneStepPer42Pixels)
{
    auto& header = makeHeader (false);
    paintOnce (header);
    // A unit test of the header's own badge drag: its mouse handlers are called directly.
    header.mouseDown (mouseAt (header, { 10, 20 }));
    EXPECT_TRUE (header.dragging);
    header.mouseDrag (mouseAt (header, { 10, 70 }));
    header.mouseDrag (mouseAt (header, { 10, 120 }));
    header.mouseUp (mouseAt (header, { 10, 120 }));
    // Each drag event covers 50 pixels, from 20 to 70 and then to 120, which is one full step of
    // 42 each time. The press itself reports "clicked", and letting go adds nothing.
    EXPECT_EQ (listener.calls, (std::vector<juce::String> { "clicked", "move:1", "move:1" }));
    EXPECT_FALSE (header.dragging);
}

TEST_F (TrackHeaderTest, SnapshotsOfEachKind)
{
    auto& midi = makeHeader (false, 0);
    midi.setTrackColour (juce::Colour (0xff9c27b0));
    midi.setTakeInfo (2, 2, { 1, 0 });
    midi.setMeterLevels (0.5f, 0.9f);
    midi.setSelected (true);
    auto& audio = makeHeader (true, 1);
    audio.setMeterLevels (0.3f, 0.4f);
    auto& pad = makeHeader (false, 2);
    // Has to come before the next makeHeader, after which tracks.back() would be the synth's
    // track.
    tracks.back().setProperty (IDs::instrumentId, "mpc_pads", nullptr);
    tracks.back().setProperty (IDs::mpcKitName, "Boom Bap", nullptr);
    auto& synth = makeHeader (false, 3);
    tracks.back().setProperty (IDs::instrumentId, "vst3:abc", nullptr);

    EXPECT_TRUE (pad.instrumentCombo.getText().startsWith ("Sample Kit: Boom Bap"));
    EXPECT_TRUE (synth.pluginEditorButton.isVisible());
    // The track index goes into the file name, so the four headers, made with indices 0 to 3, do
    // not overwrite each other's pictures.
    for (auto* h : { &midi, &audio, &pad, &synth })
        EXPECT_TRUE (testsupport::writeSnapshot (*h, "track_header_" + juce::String (h->trackIndex)).existsAsFile());
}
} // namespace headertest
