#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace UI
{
/** Makes a strip's vertical volume fader: travel 0..1 on the fader law, unity on a double-click.
    Each move shows its gain, then reports it unless the strip is setting the value itself. The
    references are members of the strip that owns the fader. */
void setUpVolumeFader (juce::Slider& fader, float initialGain, std::function<void (float gain)> showGain,
                       const bool& updating, const std::function<void (float gain)>& onVolumeChanged);
} // namespace UI
