/*
 * Builds the master strip and keeps its controls, meter and peak readout in step. User changes
 * leave through the callbacks, while the setters raise the updating flag so that values coming
 * from the owner are not sent back. Readings go both to the meter, whose peak line falls with
 * time, and to peakHold, which stays until a reset. A reset may start at the readout or at the
 * meter and clears both. The owner must keep calling tickMeter, or the bars do not fall and the
 * quiet time after a reset never ends.
 */
#include "ui/mixer/MasterChannelStrip.h"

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

// For this long after a reset, readings below 1.0 do not raise peakHold, so the readout shows that
// it was cleared even while sound is playing.
constexpr float resetWindowSeconds = 0.25f;

struct ScaleMark
{
    float db;
    const char* label;
};

// Ordered from the top down, which the label spacing in paint relies on. The -100 entry stands for
// the fader's lowest position and is not converted from decibels.
constexpr ScaleMark scaleMarks[] = { { 12.0f, "+12" }, { 6.0f, "+6" },   { 0.0f, "0" },     { -6.0f, "-6" },
                                     { -12.0f, "-12" }, { -24.0f, "-24" }, { -48.0f, "-48" }, { -100.0f, "-inf" } };

float reading (float value) noexcept { return std::isfinite (value) && value > 0.0f ? value : 0.0f; }
} // namespace

MasterChannelStrip::MasterChannelStrip()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    titleLabel.setText ("MASTER", juce::dontSendNotification);
    titleLabel.setJustificationType (juce::Justification::centred);
    titleLabel.setFont (juce::Font (11.5f, juce::Font::bold));
    titleLabel.setColour (juce::Label::textColourId, colour (highlight));
    titleLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (titleLabel);

    peakHoldButton.setTooltip ("Master Peak Hold (click to reset peak & clip)");
    peakHoldButton.setWantsKeyboardFocus (false);
    peakHoldButton.onClick = [this] { resetPeakHold(); };
    addAndMakeVisible (peakHoldButton);

    muteButton.setColour (juce::TextButton::buttonColourId, colour (panelBackground).brighter (0.06f));
    muteButton.setColour (juce::TextButton::buttonOnColourId, colour (muteOn));
    muteButton.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    muteButton.setTooltip ("Mute Master Bus");
    muteButton.setWantsKeyboardFocus (false);
    muteButton.onClick = [this]
    {
        // The flag is up while setMuted runs, so only a change made at the button reaches the
        // owner.
        if (! updating && onMuteChanged != nullptr)
            onMuteChanged (muteButton.getToggleState());
    };
    addAndMakeVisible (muteButton);

    setUpVolumeFader (fader, 1.0f, [this] (float gain) { updateVolumeDisplay (gain); }, updating, onVolumeChanged);
    fader.setColour (juce::Slider::thumbColourId, colour (highlight));
    fader.setColour (juce::Slider::trackColourId, colour (highlight).withAlpha ((juce::uint8) 0xd9));
    addAndMakeVisible (fader);

    meter.onReset = [this] { resetPeakHold(); };
    // Has to stay the same colour as the fillAll in paint, or the meter's rounded corners would
    // stand out.
    meter.setBackdrop (colour (panelBackground).darker (0.08f), juce::Colours::transparentBlack); // what paint draws behind it
    addAndMakeVisible (meter);

    volumeLabel.setJustificationType (juce::Justification::centred);
    volumeLabel.setFont (juce::Font (10.5f, juce::Font::bold));
    volumeLabel.setColour (juce::Label::textColourId, colour (brightText));
    volumeLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (volumeLabel);

    setOpaque (true);
    updateVolumeDisplay (1.0f);
    updatePeakHoldButton();
}

void MasterChannelStrip::setVolumeGain (float gain)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // A NaN or infinite gain falls back to unity instead of reaching the fader; finite values are
    // cut to the mixer's range.
    gain = ! std::isfinite (gain) ? 1.0f : juce::jlimit (0.0f, Audio::maxMixGain, gain);
    const juce::ScopedValueSetter<bool> quiet (updating, true);
    fader.setValue (gainToFaderPosition (gain), juce::dontSendNotification);
    // The fader was set without a notification, so the label and tooltip are brought up to date by
    // hand.
    updateVolumeDisplay (gain);
}

// Worked out from the fader's position, so a gain that was set comes back through both conversions
// and may differ by a rounding error.
float MasterChannelStrip::getVolumeGain() const { return faderPositionToGain ((float) fader.getValue()); }

void MasterChannelStrip::setMuted (bool muted)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const juce::ScopedValueSetter<bool> quiet (updating, true);
    muteButton.setToggleState (muted, juce::dontSendNotification);
}

void MasterChannelStrip::resetPeakHold()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // The meter's reset calls onReset, which leads back here; the flag stops that inner call.
    // After a click on the meter, its holds are already clear and the call below does nothing
    // more.
    if (resetting)
        return;

    const juce::ScopedValueSetter<bool> guard (resetting, true);
    peakHold = 0.0f;
    resetWindow = resetWindowSeconds;
    meter.resetPeakAndClip();
    // Comes last, because the text depends on the meter's lamps being out.
    updatePeakHoldButton();
}

void MasterChannelStrip::setMeterLevels (float leftLevel, float rightLevel, float leftPeak, float rightPeak)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // The meter goes first, so that isAnyClipped below already takes in this reading.
    meter.setLevels (leftLevel, rightLevel, leftPeak, rightPeak);
    const float h = juce::jmax (reading (leftLevel), reading (rightLevel), reading (leftPeak), reading (rightPeak));

    // An overload ends the quiet time at once: just after a reset a reading of 0.5 is dropped, but
    // 1.2 closes the window and becomes the hold.
    if (meter.isAnyClipped() || h >= 1.0f)
    {
        resetWindow = 0.0f;
        peakHold = juce::jmax (peakHold, h);
    }
    else if (resetWindow <= 0.0f)
    {
        peakHold = juce::jmax (peakHold, h);
    }

    updatePeakHoldButton();
}

void MasterChannelStrip::tickMeter (float seconds)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    meter.tick (seconds);

    // The window takes the full step, without the meter's 0.25 s cap, so one long tick can close
    // it. A bad step leaves it unchanged.
    if (resetWindow > 0.0f && std::isfinite (seconds) && seconds > 0.0f)
        resetWindow = juce::jmax (0.0f, resetWindow - seconds);

    // Needed even without new readings, since the end of the window changes the text and colours.
    updatePeakHoldButton();
}

// Gains up to 0.0001, which is -80 dB, read as "-inf". Otherwise 0.5 gives "-6.0 dB" and 1.2 gives
// "+1.6 dB".
juce::String MasterChannelStrip::formatPeakHoldText (float gain)
{
    if (! std::isfinite (gain) || gain <= 0.0001f)
        return "-inf";

    const float db = std::round (20.0f * std::log10 (gain) * 10.0f) / 10.0f;

    // Catches the negative zero that rounding leaves: 0.999 is about -0.009 dB and would otherwise
    // risk a minus sign.
    if (std::abs (db) < 0.05f)
        return "0.0 dB";

    return (db > 0.0f ? "+" : "") + juce::String (db, 1) + " dB";
}

void MasterChannelStrip::updateVolumeDisplay (float gain)
{
    const auto text = formatGainAsDecibels (gain);
    volumeLabel.setText (text, juce::dontSendNotification);
    // 1.005 is about 0.04 dB, so a unity gain with a small rounding error keeps the normal colour.
    volumeLabel.setColour (juce::Label::textColourId, colour (gain > 1.005f ? highlight : brightText));
    fader.setTooltip ("Master Bus Volume: " + text + " (double-click for 0.0 dB)");
}

// A lit lamp wins over the quiet time, and that over the held value. It runs on each reading and
// tick, so the button is touched only where the result differs from what it last showed.
void MasterChannelStrip::updatePeakHoldButton()
{
    juce::String text;
    juce::Colour button, textColour;

    if (meter.isAnyClipped())
    {
        // The meter's peaks fall after their hold while peakHold does not, so the largest of the
        // three keeps the number from sinking. A largest value of 1.2 reads "CLIP +1.6"; the floor
        // of 1.0 keeps the logarithm at zero or above.
        const float c = juce::jmax (meter.getPeakHold (0), meter.getPeakHold (1), peakHold);
        const float db = std::round (20.0f * std::log10 (juce::jmax (c, 1.0f)) * 10.0f) / 10.0f;
        text = "CLIP +" + juce::String (juce::jmax (0.0f, db), 1);
        button = colour (clipRed);
        textColour = juce::Colours::white;
    }
    else if (resetWindow > 0.0f)
    {
        text = "-inf";
        button = colour (live).withAlpha ((juce::uint8) 0x3d);
        textColour = colour (live);
    }
    else
    {
        text = formatPeakHoldText (peakHold);
        button = colour (meterBody);
        // 0.707 is about -3 dB, the point from which the readout is highlighted.
        textColour = colour (peakHold > 0.707f ? highlight : secondaryText);
    }

    if (! shown.valid || text != shown.text)
        peakHoldButton.setButtonText (text);
    if (! shown.valid || button != shown.button)
        peakHoldButton.setColour (juce::TextButton::buttonColourId, button);
    if (! shown.valid || textColour != shown.textColour)
        peakHoldButton.setColour (juce::TextButton::textColourOffId, textColour);

    shown = { text, button, textColour, true };
}

// Rows are cut from the top, then the bottom, and the columns share what is left, so the order of
// the calls is the layout. In a strip 80 wide, 72 remain inside the border: meter 22, gap 3, scale
// 22, gap 2 and fader 23.
void MasterChannelStrip::resized()
{
    auto area = getLocalBounds().reduced (4);
    // Never asks for more than is left, so a short strip gets empty rows, not negative ones. Calls
    // whose result is unused are gaps.
    const auto take = [] (juce::Rectangle<int>& r, int h, bool top)
    { return top ? r.removeFromTop (juce::jmin (h, r.getHeight())) : r.removeFromBottom (juce::jmin (h, r.getHeight())); };

    titleLabel.setBounds (take (area, 18, true));
    take (area, 3, true);
    peakHoldButton.setBounds (take (area, 18, true));
    take (area, 3, true);
    const auto muteRow = take (area, 18, true);
    muteButton.setBounds (muteRow.getX() + 14, muteRow.getY(), juce::jmax (0, muteRow.getWidth() - 28), muteRow.getHeight());
    take (area, 5, true);

    volumeLabel.setBounds (take (area, 16, false));
    take (area, 3, false);

    meter.setBounds (area.removeFromRight (juce::jmin (22, area.getWidth())));
    area.removeFromLeft (juce::jmin (3, area.getWidth()));

    const int remaining = area.getWidth();
    scale = area.removeFromLeft (juce::jmin (remaining, juce::jlimit (22, 30, remaining - 28)));
    area.removeFromLeft (juce::jmin (2, area.getWidth()));

    const int faderWidth = juce::jlimit (18, 34, area.getWidth());
    // The fader keeps at least 24 pixels of height even without room; paint takes that height as
    // the sign to leave out the scale.
    fader.setBounds (area.getCentreX() - faderWidth / 2, area.getY(), faderWidth, juce::jmax (area.getHeight(), 24));
}

void MasterChannelStrip::paint (juce::Graphics& g)
{
    const int w = getWidth();
    g.fillAll (colour (panelBackground).darker (0.08f));
    g.setColour (colour (highlight).withAlpha ((juce::uint8) 0x24));
    g.fillRect (0, 0, w, 24);
    g.setColour (colour (highlight));
    g.fillRect (0, 0, w, 3);
    g.setColour (colour (outline).brighter (0.15f));
    g.drawRect (getLocalBounds(), 1);

    if (w - 4 > 4)
    {
        g.setColour (colour (outline).withAlpha ((juce::uint8) 0x99));
        // The separators sit in the gaps resized left below the mute button and above the volume
        // label. The checks drop them when a short strip pushes those rows together.
        const int y1 = muteButton.getBottom() + 3;
        const int labelTop = volumeLabel.getY();

        if (y1 > 24 && y1 < labelTop - 12)
            g.fillRect (4, y1, w - 8, 1);
        if (const int y2 = labelTop - 2; y2 > y1 + 10)
            g.fillRect (4, y2, w - 8, 1);
    }

    if (scale.isEmpty() || fader.getHeight() <= 24)
        return;

    g.setFont (juce::Font (8.5f));
    int lastLabelY = 0;
    bool first = true;

    for (const auto& mark : scaleMarks)
    {
        const float position = mark.db <= -100.0f ? 0.0f : dbToFaderPosition (mark.db);
        // The slider gives the position within itself, so its own top is added to reach the
        // strip's coordinates.
        const int y = fader.getY() + juce::roundToInt (fader.getPositionOfValue (position));
        const bool unity = mark.db == 0.0f;
        const int tickLeft = scale.getRight() - (unity ? 5 : 3);

        g.setColour (unity ? colour (highlight) : colour (dimText).withAlpha ((juce::uint8) 0xbf));
        g.fillRect (tickLeft, y, scale.getRight() - tickLeft, 1);

        // Each mark keeps its tick, but a label needs 9 pixels from the last one drawn: at 40, 46
        // and 50 the middle label is skipped. The first flag lets the top label through wherever
        // it lies.
        if (first || std::abs (y - lastLabelY) >= 9)
        {
            g.setColour (unity ? colour (highlight) : colour (secondaryText).withAlpha ((juce::uint8) 0xcc));
            UI::PaintedText::draw (g, mark.label, scale.getX(), y - 5, juce::jmax (scale.getWidth() - 5, 10), 10,
                                   juce::Justification::centredRight, false);
            lastLabelY = y;
            first = false;
        }
    }
}
} // namespace UI
