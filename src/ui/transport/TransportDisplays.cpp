/*
 * Draws the transport bar's time, bar and beat, tempo and position slider from values cached in
 * the component, and turns a moved slider back into a playback position. The refresh methods read
 * lastPosition and lastTotalLength, so new values must be stored there first. Controls are written
 * with dontSendNotification, so a refresh is not taken for a user's edit. Seeking runs the other
 * way, from slider to engine, then labels, then listeners.
 */
#include "ui/transport/TransportComponent.h"

#include "ui/transport/TransportColours.h"
#include "util/ThreadChecks.h"

#include <cmath>

// Fractions are cut off, negative times show as 0:00, and minutes run past 59 because there is no
// hour field: 3725.9 gives 62:05.
juce::String TransportComponent::formatTime (double seconds)
{
    const auto whole = juce::jmax (0, (int) seconds);
    return juce::String (whole / 60) + ":" + juce::String (whole % 60).paddedLeft ('0', 2);
}

// Clamps and moves the slider alone; the two refreshes read the tempo from appState and the
// engine, not from this argument.
void TransportComponent::setBpm (int bpm)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    tempoSlider.setValue (juce::jlimit (40, 240, bpm), juce::dontSendNotification);
    updateTempoDisplay();
    updatePositionDisplay();
}

void TransportComponent::updateTempoDisplay()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const int material = appState.renderedBpm;
    const int bpm = appState.getBpm();
    // Both tempos must reach 40, the lower limit used in setBpm, so a material tempo of 0 raises
    // no warning; 120 against 128 does, given project content.
    const bool warning = material >= 40 && bpm >= 40 && material != bpm && appState.hasProjectContent();

    tempoWarningActive = warning;
    displayBpm = bpm;
    materialBpm = material;

    juce::String tooltip;

    if (warning)
    {
        const juce::String was (material);
        tooltip = "Tempo changed to " + juce::String (bpm) + " BPM (was " + was
                  + " BPM). MIDI tracks and metronome adapt live, while rendered audio/sample clips stay at " + was
                  + " BPM until regenerated or re-recorded. Return to " + was
                  + " BPM or generate a new track to clear.";
        tempoLabel.setText ("BPM!", juce::dontSendNotification);
        tempoLabel.setFont (juce::Font (12.0f, juce::Font::bold));
        tempoLabel.setColour (juce::Label::textColourId, Palette::colour (Palette::warning));
        tempoSlider.setColour (juce::Slider::textBoxOutlineColourId, Palette::colour (Palette::warning));
        tempoSlider.setColour (juce::Slider::textBoxTextColourId,
                               Palette::colour (Palette::warning).brighter (0.2f));
    }
    else
    {
        tooltip = "Adjust live playback tempo (BPM) and grid speed";
        tempoLabel.setText ("BPM", juce::dontSendNotification);
        tempoLabel.setFont (juce::Font (12.0f));
        tempoLabel.setColour (juce::Label::textColourId, juce::Colour (TransportColours::neutral));
        tempoSlider.removeColour (juce::Slider::textBoxOutlineColourId);
        tempoSlider.removeColour (juce::Slider::textBoxTextColourId);
    }

    tempoLabel.setTooltip (tooltip);
    tempoSlider.setTooltip (tooltip);

    // The slider's number box took a copy of the tooltip when a colour change made it anew; the
    // pointer resting on the number reads that copy.
    for (auto* child : tempoSlider.getChildren())
        if (auto* client = dynamic_cast<juce::SettableTooltipClient*> (child))
            client->setTooltip (tooltip);

    repaint();
}

void TransportComponent::updatePositionDisplay()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const auto pos = lastPosition;
    const auto total = lastTotalLength;
    timeLabel.setText (formatTime (pos), juce::dontSendNotification);
    totalTimeLabel.setText ("/ " + formatTime (total), juce::dontSendNotification);
    // One song has two ends: a rendered mix file rings on past the arrangement's last bar.
    totalTimeLabel.setTooltip (engine.getPlayback().usesAudioFileSource()
                                   ? "Length of the audio file that plays (a rendered mix runs on past the "
                                     "arrangement's end while its last notes ring out)"
                                   : "End of the arrangement that plays live");

    // Kept so that timerCallback can spot a tempo change while the playhead stands still.
    lastEngineBpm = engine.getTransport().getBpm();
    const double tempo = lastEngineBpm > 0.0 ? lastEngineBpm : (double) appState.getBpm();

    if (tempo > 0.0)
    {
        // Bars are counted as four beats: 2 s at 120 BPM is 4 beats, shown as 2:1. The tiny
        // addition stops a product that rounds to just under a whole beat from showing the beat
        // before.
        const auto beats = (long long) std::floor (juce::jmax (0.0, pos) * tempo / 60.0 + 1e-9);
        barBeatLabel.setText (juce::String (beats / 4 + 1) + ":" + juce::String (beats % 4 + 1),
                              juce::dontSendNotification);
    }

    // The slider holds a 0 to 1 fraction, so a zero length must not be divided by, and a thumb the
    // user is holding stays put.
    if (total > 0.0 && !positionDragged())
        positionSlider.setValue (juce::jlimit (0.0, 1.0, pos / total), juce::dontSendNotification);
}

bool TransportComponent::positionDragged() const { return isScrubbing || positionSlider.isMouseButtonDown(); }

void TransportComponent::seek()
{
    // Without a length the fraction has no meaning, so nothing moves. With 200 s, a slider at 0.25
    // seeks to 50 s.
    if (lastTotalLength <= 0.0)
        return;

    lastPosition = positionSlider.getValue() * lastTotalLength;
    engine.getPlayback().setPosition (lastPosition, true);
    updatePositionDisplay();
    updateRecordState();
    const auto seconds = lastPosition;
    listeners.call ([seconds] (Listener& l) { l.positionChanged (seconds); });
}
