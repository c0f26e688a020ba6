/*
 * Turns a slider into a volume fader by setting its travel, starting position and change callback.
 * A move is converted to gain by the fader law, shown at once, and then passed on to the owner.
 */
#include "ui/mixer/VolumeFader.h"

#include "ui/mixer/FaderLaw.h"
#include "ui/mixer/MixerPalette.h"

namespace UI
{
void setUpVolumeFader (juce::Slider& fader, float initialGain, std::function<void (float gain)> showGain,
                       const bool& updating, const std::function<void (float gain)>& onVolumeChanged)
{
    fader.setSliderStyle (juce::Slider::LinearVertical);
    fader.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    fader.setRange (0.0, 1.0, 0.0);
    fader.setValue (gainToFaderPosition (initialGain), juce::dontSendNotification);
    fader.setDoubleClickReturnValue (true, 0.75);
    fader.setColour (juce::Slider::backgroundColourId, MixerPalette::colour (MixerPalette::buttonBackground));
    // The flag and the callback are captured by reference, so their current values are read at
    // each move and both must outlive the slider.
    fader.onValueChange = [&fader, showGain = std::move (showGain), &updating, &onVolumeChanged]
    {
        const float gain = faderPositionToGain ((float) fader.getValue());
        showGain (gain);

        // The gain has already been shown here, so a value set by the strip updates the display
        // without being reported back.
        if (! updating && onVolumeChanged != nullptr)
            onVolumeChanged (gain);
    };
}
} // namespace UI
