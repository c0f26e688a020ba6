/*
 * Builds, lays out and paints one mixer strip whose controls themselves hold the volume and send
 * values. Setters clamp their input, raise the updating flag and move the control silently, while
 * user edits go out through the callbacks. The kind, the audio-track mode and the reference
 * dimming decide which controls show, how they are tinted and what their tooltips say. resized
 * carves the strip from the bottom and top towards the middle and records the badge and scale
 * rectangles, which paint then draws from, so a change that affects the layout must call resized
 * before repainting.
 */
#include "ui/mixer/ChannelStrip.h"

#include "ui/mixer/FaderLaw.h"
#include "ui/mixer/MixerPalette.h"
#include "ui/mixer/VolumeFader.h"
#include "ui/window/PaintedText.h"
#include "util/ThreadChecks.h"

#include <cmath>

namespace UI
{
namespace
{
using namespace MixerPalette;

constexpr float dimmedControlAlpha = 0.45f;
// paintScale compares each entry with 0.0f exactly to find the unity mark, so that entry must stay
// a plain zero.
constexpr float scaleMarksDb[] = { 12.0f, 6.0f, 0.0f, -6.0f, -12.0f, -24.0f, -48.0f };

// Shared by the constructor and applyReferenceDimming, which puts these texts back when the
// dimming ends.
const juce::String panTooltip = "Stereo Pan L/R (double-click to center)";
const juce::String widthTooltip = "Stereo Width: 0% (mono) to 200% (extra wide)";

void styleLabel (juce::Label& label, float height, bool bold, juce::uint32 textColour)
{
    label.setJustificationType (juce::Justification::centred);
    label.setFont (juce::Font (height, bold ? juce::Font::bold : juce::Font::plain));
    label.setColour (juce::Label::textColourId, colour (textColour));
    // Long text is squeezed to 75% of its width before it gets cut short.
    label.setMinimumHorizontalScale (0.75f);
}

void styleCaption (juce::Label& caption, const juce::String& text, juce::Colour textColour)
{
    caption.setText (text, juce::dontSendNotification);
    caption.setJustificationType (juce::Justification::centred);
    caption.setFont (juce::Font (9.0f, juce::Font::bold));
    caption.setColour (juce::Label::textColourId, textColour);
    // A click on a caption falls through to the strip, so it still reaches mouseDown and can
    // select the channel.
    caption.setInterceptsMouseClicks (false, false);
    caption.setBorderSize ({}); // a compact strip gives each caption a quarter of its width
}

// The interval of 0.0 makes the knob continuous. The initial value is also what a double-click
// returns to.
void styleKnob (juce::Slider& knob, double low, double high, double initial, juce::uint32 fill)
{
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    knob.setRange (low, high, 0.0);
    knob.setValue (initial, juce::dontSendNotification);
    knob.setDoubleClickReturnValue (true, initial);
    knob.setColour (juce::Slider::rotarySliderFillColourId, colour (fill));
    knob.setColour (juce::Slider::thumbColourId, colour (brightText));
}

void styleToggle (juce::ToggleButton& button, juce::Colour face, juce::uint32 on, juce::Colour textOn,
                  const juce::String& tooltip)
{
    // These are TextButton colour ids set on a ToggleButton, so they show only under a
    // look-and-feel that reads them for toggles.
    button.setColour (juce::TextButton::buttonColourId, face);
    button.setColour (juce::TextButton::buttonOnColourId, colour (on));
    button.setColour (juce::TextButton::textColourOnId, textOn);
    button.setTooltip (tooltip);
}

// NaN needs its own test because every comparison with it is false. NaN and -0.3 both give 0, and
// a gain above the maximum gives Audio::maxMixGain.
float sanitisedGain (float gain) { return std::isnan (gain) || gain < 0.0f ? 0.0f : juce::jmin (gain, Audio::maxMixGain); }
} // namespace

ChannelStrip::ChannelStrip (const juce::String& name, Kind stripKind)
    : kind (stripKind), stripColour (colour (stripKind == Kind::auxReturn ? live : trackColour))
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const bool aux = kind == Kind::auxReturn;

    nameLabel.setText (name, juce::dontSendNotification);
    styleLabel (nameLabel, 11.0f, true, brightText);
    styleLabel (subtitleLabel, 9.0f, false, secondaryText);
    styleLabel (volumeLabel, 10.0f, false, secondaryText);
    subtitleLabel.setVisible (false);

    // addChildComponent leaves a label's visibility as it is, unlike addAndMakeVisible, so the
    // hidden subtitle stays hidden until resized finds text and room for it.
    for (auto* label : { &nameLabel, &subtitleLabel, &volumeLabel })
    {
        label->setInterceptsMouseClicks (false, false);
        addChildComponent (*label);
    }

    nameLabel.setVisible (true);
    volumeLabel.setVisible (true);

    styleCaption (panCaption, "PAN", colour (secondaryText));
    styleCaption (widthCaption, "WID", colour (secondaryText));
    styleCaption (sendACaption, "REV", colour (live).withAlpha ((juce::uint8) 0xe6));
    styleCaption (sendBCaption, "DLY", colour (highlight).withAlpha ((juce::uint8) 0xe6));

    for (auto* caption : { &panCaption, &widthCaption, &sendACaption, &sendBCaption })
        addChildComponent (*caption);

    setUpVolumeFader (fader, aux ? 1.0f : 0.8f, [this] (float gain) { updateVolumeDisplay (gain); }, updating,
                      onVolumeChanged);
    addAndMakeVisible (fader);

    styleKnob (panKnob, -1.0, 1.0, 0.0, 0xffe67e22);
    styleKnob (widthKnob, 0.0, 2.0, 1.0, trackColour);
    styleKnob (sendAKnob, 0.0, 1.0, 0.0, live);
    styleKnob (sendBKnob, 0.0, 1.0, 0.0, highlight);
    panKnob.setTooltip (panTooltip);
    widthKnob.setTooltip (widthTooltip);

    // Each lambda copies the send index but refers to the knob, which is a member and so lives as
    // long as its own callback. The tooltip follows every notified change; only the report to the
    // owner is held back while updating is set.
    for (int send = 0; send < 2; ++send)
    {
        auto& knob = getSendKnob (send);
        knob.onValueChange = [this, send, &knob]
        {
            const float value = (float) knob.getValue();
            updateSendTooltip (send, value);

            if (! updating && onSendChanged != nullptr)
                onSendChanged (send, value);
        };
    }

    for (auto* knob : { &panKnob, &widthKnob, &sendAKnob, &sendBKnob })
        addChildComponent (*knob);

    fxButton.setColour (juce::TextButton::buttonColourId, colour (MixerPalette::fxButton));
    fxButton.setColour (juce::TextButton::textColourOffId, colour (fxText));
    fxButton.setTooltip ("Open Live Vocal FX Insert Chain for this Audio Track");
    fxButton.onClick = [this]
    {
        // The callback is tested at the time of the click, so the owner may attach it after
        // construction.
        if (onFxClicked != nullptr)
            onFxClicked();
    };
    addChildComponent (fxButton);

    const auto face = colour (panelBackground).brighter (0.05f);
    styleToggle (muteButton, face, muteOn, colour (brightText), aux ? "Mute Aux Return" : "Mute Track");
    styleToggle (soloButton, face, soloOn, juce::Colours::black, "Solo Track");
    addAndMakeVisible (muteButton);
    addChildComponent (soloButton);
    addAndMakeVisible (meter);

    setOpaque (true); // paint fills the whole strip, so nothing behind it needs painting
    // These calls come last because they read or colour controls set up above:
    // updateVolumeDisplay, for one, takes its gain from the fader's position. Bounds are left to
    // resized.
    updateMeterBackdrop();
    setStripColour (stripColour);
    updateVolumeDisplay (getVolumeGain());
    updateSendTooltip (0, 0.0f);
    updateSendTooltip (1, 0.0f);
    updateControlVisibility();
}

void ChannelStrip::gestureStarted (const juce::String& control)
{
    // Called by the SliderUndoSteps members. A value being set from outside must not open an undo
    // step, hence the test of updating.
    if (! updating && onGestureStarted != nullptr)
        onGestureStarted (control);
}

void ChannelStrip::setName (const juce::String& name) { nameLabel.setText (name, juce::dontSendNotification); }

void ChannelStrip::setVolumeGain (float gain)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Cleaned before use, so that the fader law and the label never see NaN or a negative gain.
    gain = sanitisedGain (gain);
    // Raises updating until the method returns, then restores its former value, so nested setters
    // do not clear it too early.
    const juce::ScopedValueSetter<bool> quiet (updating, true);
    fader.setValue (gainToFaderPosition (gain), juce::dontSendNotification);
    updateVolumeDisplay (gain);
}

// The strip keeps no separate gain field. A gain that was set comes back after a round trip
// through the fader law and may differ by a rounding error.
float ChannelStrip::getVolumeGain() const { return faderPositionToGain ((float) fader.getValue()); }

void ChannelStrip::setSendLevel (int send, float value)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // NaN and negative values become 0 and values above 1 become 1, so 1.4 is stored as 1.0.
    value = std::isnan (value) || value < 0.0f ? 0.0f : juce::jmin (value, 1.0f);

    // getSendKnob returns knob B for every index but 0, so without this test an index such as 2
    // would move the delay send.
    if (send == 0 || send == 1)
    {
        const juce::ScopedValueSetter<bool> quiet (updating, true);
        getSendKnob (send).setValue (value, juce::dontSendNotification);
    }

    updateSendTooltip (send, value);
}

float ChannelStrip::getSendLevel (int send) const
{
    // An unknown send reads as 0 rather than as knob B.
    return send == 0 ? (float) sendAKnob.getValue() : send == 1 ? (float) sendBKnob.getValue() : 0.0f;
}

void ChannelStrip::setAudioTrackMode (bool audio)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // An aux return has no audio-track mode, and a repeated call with the same mode keeps the
    // current strip colour.
    if (kind == Kind::auxReturn || audio == audioTrackMode)
        return;

    // Set before the calls below, since the visibility, the layout and the painting all read it.
    audioTrackMode = audio;

    // Only MIDI tracks are dimmed. Going back to MIDI does not bring the dimming back; the owner
    // has to call setReferenceDimmed again.
    if (audio)
        referenceDimmed = false;

    // Replaces a colour given earlier through setStripColour, so a custom colour has to be set
    // after the mode.
    stripColour = colour (audio ? audioTrackColour : trackColour);
    // Needed even when nothing is dimmed, because this is what carries the new stripColour to the
    // fader.
    applyReferenceDimming();

    if (audio)
        subtitleLabel.setText ({}, juce::dontSendNotification);

    updateControlVisibility();
    // The mode changes which rows exist, and the strip's size has not changed, so the layout must
    // be run by hand.
    resized();
    repaint();
}

void ChannelStrip::setReferenceDimmed (bool dimmed)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // The request is filtered first and then compared, so dimming an aux return or an audio track
    // comes out as false and changes nothing.
    const bool next = kind == Kind::track && ! audioTrackMode && dimmed;

    if (next == referenceDimmed)
        return;

    referenceDimmed = next;
    applyReferenceDimming();
}

void ChannelStrip::setSelected (bool shouldBeSelected)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (selected == shouldBeSelected)
        return;

    selected = shouldBeSelected;
    updateMeterBackdrop();
    repaint();
}

void ChannelStrip::updateMeterBackdrop()
{
    // What paint draws behind the meter.
    meter.setBackdrop (colour (panelBackground).darker (kind == Kind::auxReturn ? 0.12f : 0.22f),
                       selected && kind == Kind::track ? colour (selection).withAlpha ((juce::uint8) 0x1a)
                                                       : juce::Colours::transparentBlack);
}

void ChannelStrip::setSubtitle (const juce::String& text)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (kind == Kind::auxReturn || audioTrackMode)
    {
        // Text left from MIDI mode is cleared, so it cannot reappear when the track changes back.
        subtitleLabel.setText ({}, juce::dontSendNotification);
        return;
    }

    // Whether the text is empty decides if the subtitle gets a row, so a change needs a new
    // layout; the same text again costs nothing.
    if (text != subtitleLabel.getText())
    {
        subtitleLabel.setText (text, juce::dontSendNotification);
        resized();
    }
}

void ChannelStrip::setStripColour (juce::Colour newColour)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    stripColour = newColour;

    // While dimmed, the colour is only remembered. applyReferenceDimming gives it to the fader
    // once the dimming ends.
    if (! referenceDimmed)
    {
        fader.setColour (juce::Slider::thumbColourId, stripColour);
        fader.setColour (juce::Slider::trackColourId, stripColour.withAlpha ((juce::uint8) 0xd9));
    }

    repaint();
}

void ChannelStrip::setMeterLevels (float leftLevel, float rightLevel, float leftPeak, float rightPeak)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    meter.setLevels (leftLevel, rightLevel, leftPeak, rightPeak);
}

void ChannelStrip::tickMeter (float seconds) { meter.tick (seconds); }

void ChannelStrip::mouseDown (const juce::MouseEvent& e)
{
    // Clicks on an aux return are not reported. Those on the labels arrive here because the labels
    // let the mouse through.
    if (kind == Kind::track && onClicked != nullptr)
        onClicked (e);
}

//==============================================================================
void ChannelStrip::updateVolumeDisplay (float gain)
{
    volumeLabel.setText (formatGainAsDecibels (gain), juce::dontSendNotification);
    // Dimming wins over the boost highlight. The threshold of 1.005, about +0.04 dB, keeps a unity
    // gain that comes back as 1.0001 from being shown as a boost.
    volumeLabel.setColour (juce::Label::textColourId,
                           colour (referenceDimmed ? dimText : gain > 1.005f ? highlight : secondaryText));

    if (referenceDimmed)
        fader.setTooltip ("Master WAV reference active - move any MIDI fader or click Live Mix for per-track mixing");
    else
        fader.setTooltip ((kind == Kind::auxReturn ? "Aux Return Level: " : "Channel Volume: ")
                          + formatGainAsDecibels (gain) + " (double-click for 0.0 dB)");
}

void ChannelStrip::updateSendTooltip (int send, float value)
{
    // Guards getSendKnob, which would otherwise write the tooltip of an unknown send onto knob B.
    if (send != 0 && send != 1)
        return;

    auto& knob = getSendKnob (send);

    if (referenceDimmed)
    {
        knob.setTooltip (juce::String ("Master WAV reference active - adjust ") + (send == 0 ? "REV" : "DLY")
                         + " send or click Live Mix for Aux buses");
        return;
    }

    // Rounds to the nearest percent, so 0.346 is shown as 35%.
    const int percent = juce::jlimit (0, 100, (int) std::lround (value * 100.0f));
    knob.setTooltip (juce::String (send == 0 ? "Aux Send A (Reverb): " : "Aux Send B (Delay): ") + juce::String (percent)
                     + "% (double-click to reset)");
}

void ChannelStrip::applyReferenceDimming()
{
    // Writes every property for both states, so the same pass dims and restores. referenceDimmed
    // must be set beforehand. Lower alpha does not disable a control: the knobs and the fader
    // still take edits.
    const bool dim = referenceDimmed;
    const float controls = dim ? dimmedControlAlpha : 1.0f;

    // The casts give the braced list a single element type; a mix of Slider and Label pointers
    // could not be deduced.
    for (juce::Component* c : { (juce::Component*) &fader, (juce::Component*) &panKnob, (juce::Component*) &widthKnob,
                                (juce::Component*) &sendAKnob, (juce::Component*) &sendBKnob,
                                (juce::Component*) &panCaption, (juce::Component*) &widthCaption,
                                (juce::Component*) &sendACaption, (juce::Component*) &sendBCaption })
        c->setAlpha (controls);

    meter.setAlpha (dim ? 0.4f : 1.0f);
    volumeLabel.setAlpha (dim ? 0.55f : 1.0f);
    nameLabel.setAlpha (dim ? 0.78f : 1.0f);
    subtitleLabel.setAlpha (dim ? 0.6f : 1.0f);

    const auto dimThumb = colour (secondaryText).withAlpha ((juce::uint8) 0xa6);
    const auto dimFill = colour (dimText).withAlpha ((juce::uint8) 0x8c);

    fader.setColour (juce::Slider::thumbColourId, dim ? dimThumb : stripColour);
    fader.setColour (juce::Slider::trackColourId, dim ? dimFill : stripColour.withAlpha ((juce::uint8) 0xd9));

    // The fill colours repeat those passed to styleKnob in the constructor. Change both together,
    // or a knob will change colour after its first dimming.
    const std::pair<juce::Slider*, juce::uint32> knobs[] = {
        { &panKnob, 0xffe67e22 }, { &widthKnob, trackColour }, { &sendAKnob, live }, { &sendBKnob, highlight }
    };

    for (auto [knob, fill] : knobs)
    {
        knob->setColour (juce::Slider::rotarySliderFillColourId, dim ? dimFill : colour (fill));
        knob->setColour (juce::Slider::thumbColourId, dim ? dimThumb : colour (brightText));
    }

    panKnob.setTooltip (dim ? "Master WAV reference active - move pan or click Live Mix for per-track mixing" : panTooltip);
    widthKnob.setTooltip (dim ? "Master WAV reference active - move width or click Live Mix for per-track mixing"
                              : widthTooltip);

    // The volume colour and these tooltips depend on the dimming too, so they are rebuilt from the
    // values the controls hold now.
    updateVolumeDisplay (getVolumeGain());
    updateSendTooltip (0, getSendLevel (0));
    updateSendTooltip (1, getSendLevel (1));
    repaint();
}

void ChannelStrip::updateControlVisibility()
{
    const bool aux = kind == Kind::auxReturn;
    const bool midi = ! aux && ! audioTrackMode;

    // An aux return keeps only its fader, mute button, meter and labels. An audio track keeps pan,
    // sends and solo but trades the width knob for the FX button.
    for (auto* c : std::initializer_list<juce::Component*> { &panKnob, &panCaption, &sendAKnob, &sendBKnob,
                                                             &sendACaption, &sendBCaption, &soloButton })
        c->setVisible (! aux);

    widthKnob.setVisible (midi);
    widthCaption.setVisible (midi);
    fxButton.setVisible (! aux && audioTrackMode);
}

//==============================================================================
void ChannelStrip::layOutKnobPair (juce::Rectangle<int> row, juce::Slider& left, juce::Label& leftCaption,
                                   juce::Slider* right, juce::Label* rightCaption, int captionHeight,
                                   int largestKnob)
{
    // Removing the left half leaves the right half in row, which takes the odd pixel: a width of
    // 61 splits into 30 and 31.
    auto leftHalf = row.removeFromLeft (row.getWidth() / 2);
    // The knob is a square limited by the tightest of three sizes. A row 34 high with a caption of
    // 10 and a half of 30 gives min(24, 24, 30) = 24. Rows too small give 0 instead of a negative
    // size.
    const int side = juce::jmax (0, juce::jmin (largestKnob, row.getHeight() - captionHeight, leftHalf.getWidth()));

    const auto place = [captionHeight, side] (juce::Rectangle<int> half, juce::Slider& knob, juce::Label& caption)
    {
        // The caption is cut off first, so the knob is centred in what remains above it.
        caption.setBounds (half.removeFromBottom (juce::jmin (captionHeight, half.getHeight())));
        knob.setBounds (juce::Rectangle<int> (side, side).withCentre (half.getCentre()));
    };

    place (leftHalf, left, leftCaption);

    // With no right-hand pair, the right half stays free for the caller, such as for the FX button
    // of an audio track.
    if (right != nullptr && rightCaption != nullptr)
        place (row, *right, *rightCaption);
}

void ChannelStrip::resized()
{
    auto area = getLocalBounds().reduced (4);
    // Cuts a row off the area and gives a shorter one when the room runs out. The order of the
    // calls is therefore the priority: what is taken first keeps its height on a small strip.
    const auto take = [] (juce::Rectangle<int>& r, int h, bool top)
    { return top ? r.removeFromTop (juce::jmin (h, r.getHeight())) : r.removeFromBottom (juce::jmin (h, r.getHeight())); };

    nameLabel.setBounds (take (area, 16, false));

    // A short drawer gets the compact form: the four knobs share one row and the instrument's name
    // gives way, so that the fader keeps its room and the strip's name stays in view.
    const bool compact = kind == Kind::track && getHeight() < compactBelowHeight;
    const bool midi = kind == Kind::track && ! audioTrackMode;
    const bool showSubtitle = midi && ! compact && subtitleLabel.getText().isNotEmpty();
    // A hidden subtitle takes no row, so the volume label then sits directly above the name.
    subtitleLabel.setVisible (showSubtitle);
    subtitleLabel.setBounds (showSubtitle ? take (area, 11, false) : juce::Rectangle<int>());
    volumeLabel.setBounds (take (area, 13, false));
    take (area, 3, false);

    const auto placeBadge = [this, &area, &take] (int rowHeight)
    {
        // An empty badge rectangle tells paint to draw none, so the forms without a badge must
        // reset it; otherwise the one from an earlier layout would remain.
        const auto row = take (area, rowHeight, true);
        badge = juce::Rectangle<int> (40, 14).withCentre (row.getCentre());
    };

    const auto muteSoloRow = [this, &area, &take]
    {
        take (area, 2, true);
        auto row = take (area, 18, true);
        // Each button gets half the row less a margin of 2 on both sides. A row 60 wide gives mute
        // 2 to 28 and solo 32 to 58.
        const int half = row.getWidth() / 2;
        muteButton.setBounds (row.getX() + 2, row.getY(), juce::jmax (0, half - 4), row.getHeight());
        soloButton.setBounds (row.getX() + half + 2, row.getY(), juce::jmax (0, row.getWidth() - half - 4),
                              row.getHeight());
        take (area, 5, true);
    };

    // Shared by the two full-height track forms: the sends, then mute and solo.
    const auto mixRows = [this, &area, &take, &muteSoloRow]
    {
        layOutKnobPair (take (area, 34, true), sendAKnob, sendACaption, &sendBKnob, &sendBCaption, 10, 24);
        muteSoloRow();
    };

    if (compact)
    {
        badge = {};
        auto row = take (area, 34, true);
        // Pan and width get the left half of the row, the sends the right half.
        auto knobs = row.removeFromLeft (row.getWidth() / 2);

        // layOutKnobPair halves the row it is given, so the doubled width lets the pan knob use
        // the whole left half: 30 becomes 60, and its half is 30 again.
        if (audioTrackMode)
            layOutKnobPair (knobs.withWidth (knobs.getWidth() * 2), panKnob, panCaption,
                            nullptr, nullptr, 9, 22);
        else
            layOutKnobPair (knobs, panKnob, panCaption, &widthKnob, &widthCaption, 9, 22);

        layOutKnobPair (row, sendAKnob, sendACaption, &sendBKnob, &sendBCaption, 9, 22);
        muteSoloRow();

        // An audio track's FX button shares the row of M and S.
        if (audioTrackMode)
        {
            // Must follow muteSoloRow, whose bounds it divides anew. A union 56 wide gives thirds
            // of 18: mute and solo are 16 wide, and FX takes the remaining 20 up to the right
            // edge.
            const auto buttons = muteButton.getBounds().getUnion (soloButton.getBounds());
            const int third = buttons.getWidth() / 3;
            muteButton.setBounds (buttons.withWidth (third - 2));
            soloButton.setBounds (buttons.withX (buttons.getX() + third).withWidth (third - 2));
            fxButton.setBounds (buttons.withLeft (buttons.getX() + 2 * third));
        }
    }
    else if (kind == Kind::auxReturn)
    {
        // An aux return has no knobs or solo, so its mute button spans the row, 8 pixels in from
        // each side.
        placeBadge (18);
        take (area, 4, true);
        const auto row = take (area, 18, true);
        muteButton.setBounds (row.getX() + 8, row.getY(), juce::jmax (0, row.getWidth() - 16), row.getHeight());
        take (area, 6, true);
    }
    else if (audioTrackMode)
    {
        placeBadge (16);
        take (area, 2, true);
        auto row = take (area, 30, true);
        const int half = row.getWidth() / 2;
        // The FX button takes the right half of the pan row, which the pan knob leaves free.
        fxButton.setBounds (row.getX() + half + 2, row.getY() + 4, juce::jmax (0, row.getWidth() - half - 4), 22);
        layOutKnobPair (row.withWidth (half * 2), panKnob, panCaption, nullptr, nullptr, 9, 22);
        take (area, 2, true);
        mixRows();
    }
    else
    {
        badge = {};
        layOutKnobPair (take (area, 34, true), panKnob, panCaption, &widthKnob, &widthCaption, 10, 24);
        take (area, 2, true);
        mixRows();
    }

    // What is left between the top and bottom rows is shared out here: the meter at the right,
    // then the scale, then the fader.
    auto meterArea = area.removeFromRight (juce::jmin (kind == Kind::auxReturn ? 16 : 18, area.getWidth()));
    meter.setBounds (meterArea.reduced (1, 0));
    area.removeFromLeft (juce::jmin (3, area.getWidth()));

    // The scale gets only the width beyond the 28 pixels kept for the fader. A track strip 60 wide
    // has 31 left, so 3 are spare and the scale is dropped. At 70 wide 13 are spare: the scale
    // takes 8, a gap 1, and the fader 32.
    const int scaleWidth = juce::jmax (area.getWidth() - 28, 0);

    if (scaleWidth >= 4)
    {
        scale = area.removeFromLeft (juce::jmin (scaleWidth, 8));
        area.removeFromLeft (juce::jmin (1, area.getWidth()));
    }
    else
    {
        scale = {};
    }

    // The fader never shrinks below 16 by 24, so on a very small strip it reaches past the area
    // that is left.
    const int faderWidth = juce::jlimit (16, 36, area.getWidth());
    const int faderHeight = juce::jmax (area.getHeight(), 24);
    fader.setBounds (area.getCentreX() - faderWidth / 2, area.getY(), faderWidth, faderHeight);
}

//==============================================================================
void ChannelStrip::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds();
    const bool aux = kind == Kind::auxReturn;
    // The strip is opaque, so this fill has to cover all of it before anything else is drawn.
    g.fillAll (colour (panelBackground).darker (aux ? 0.12f : 0.22f));

    if (aux || audioTrackMode)
    {
        // An audio track's band has a fixed colour; setStripColour changes only its fader and
        // unity mark. An aux return's band follows the strip colour.
        const auto band = aux ? stripColour : colour (audioTrackColour);
        g.setColour (band.withAlpha ((juce::uint8) (aux ? 0x1f : 0x1a)));
        g.fillRect (0, 0, getWidth(), 24);
        g.setColour (band);
        g.fillRect (0, 0, getWidth(), 3);

        if (! badge.isEmpty())
        {
            const auto box = badge.toFloat();
            g.setColour (aux ? band.withAlpha ((juce::uint8) 0x42) : band);
            g.fillRoundedRectangle (box, 3.0f);

            if (aux)
            {
                g.setColour (band);
                g.drawRoundedRectangle (box.translated (0.5f, 0.5f).withSizeKeepingCentre (box.getWidth() - 1.0f,
                                                                                           box.getHeight() - 1.0f),
                                        3.0f, 1.0f);
            }

            g.setColour (aux ? colour (brightText) : juce::Colours::white);
            g.setFont (juce::Font (9.5f, juce::Font::bold));
            UI::PaintedText::draw (g, aux ? "AUX" : "AUD", badge, juce::Justification::centred, true);
        }
    }

    // Drawn before the selection, so the translucent tint lies over the marks as well.
    paintScale (g);

    if (selected && kind == Kind::track)
    {
        g.setColour (colour (selection).withAlpha ((juce::uint8) 0x1a));
        g.fillRect (bounds);
        g.setColour (colour (selection));
        g.drawRect (bounds, 2);
    }
    else
    {
        g.setColour (colour (outline));
        g.drawRect (bounds, 1);
    }

    paintSeparators (g);
}

void ChannelStrip::paintScale (juce::Graphics& g) const
{
    if (scale.isEmpty() || fader.getHeight() <= 20)
        return;

    for (const float db : scaleMarksDb)
    {
        // The mark goes through the same fader law and the slider's own mapping as the thumb, so
        // the two line up. The slider's position is relative to the fader, hence the added top
        // edge.
        const int y = fader.getY() + juce::roundToInt (fader.getPositionOfValue (dbToFaderPosition (db)));
        const bool unity = db == 0.0f;
        const auto tint = referenceDimmed ? colour (dimText).withAlpha (0.3f)
                          : unity         ? stripColour.withAlpha (0.95f)
                                          : colour (dimText).withAlpha (0.65f);
        g.setColour (tint);
        // The unity mark starts 2 pixels further left: on a scale 8 wide it is 8 long and the
        // others 6.
        const int left = scale.getX() + (unity ? 0 : 2);
        g.fillRect (left, y, scale.getRight() - left, 1);
    }
}

void ChannelStrip::paintSeparators (juce::Graphics& g) const
{
    // The lines are inset by 4 on both sides, so a strip 8 wide or less has no room for them.
    if (getWidth() - 4 <= 4)
        return;

    g.setColour (colour (outline).withAlpha ((juce::uint8) 0x8c));
    // Falls in the gap that resized leaves under the mute button, so it must stay smaller than
    // that gap, 5 pixels on a track.
    const int y1 = muteButton.getBottom() + 3;
    const int labelTop = volumeLabel.getY();

    if (y1 > 10 && y1 < labelTop - 10)
        g.fillRect (4, y1, getWidth() - 8, 1);

    // This line lies in the 3-pixel gap above the volume label. It is dropped when it would come
    // within 10 pixels of the upper one, as on a very short strip.
    if (const int y2 = labelTop - 2; y2 > y1 + 10)
        g.fillRect (4, y2, getWidth() - 8, 1);
}
} // namespace UI
