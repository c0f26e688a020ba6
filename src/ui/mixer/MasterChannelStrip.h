#pragma once

#include "ui/mixer/LevelMeter.h"
#include "ui/window/SliderUndoSteps.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace UI
{
/** The master bus strip: volume, mute, meter and a peak-hold button that also shows clipping.
    A reset opens a 0.25 s window of meter time during which readings below full scale do not raise
    the hold. Message thread only. */
class MasterChannelStrip : public juce::Component
{
public:
    MasterChannelStrip();

    std::function<void (float gain)> onVolumeChanged;
    std::function<void (bool muted)> onMuteChanged;
    /** A drag or reset of the fader begins, before its first change. */
    std::function<void()> onVolumeGestureStarted;

    void setVolumeGain (float gain);
    float getVolumeGain() const;
    void setMuted (bool muted);
    void setMeterLevels (float leftLevel, float rightLevel, float leftPeak, float rightPeak);
    void tickMeter (float seconds);
    void resetPeakHold();

    float getPeakHold() const noexcept { return peakHold; }
    float getResetWindow() const noexcept { return resetWindow; }

    /** "-inf", "0.0 dB" or a signed value with one decimal and " dB"; unlike the fader text it has
        no +12 dB ceiling. */
    static juce::String formatPeakHoldText (float gain);

    juce::Slider& getFader() noexcept { return fader; }
    juce::ToggleButton& getMuteButton() noexcept { return muteButton; }
    juce::TextButton& getPeakHoldButton() noexcept { return peakHoldButton; }
    juce::Label& getVolumeLabel() noexcept { return volumeLabel; }
    LevelMeter& getMeter() noexcept { return meter; }
    juce::Rectangle<int> getScaleBounds() const noexcept { return scale; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void updateVolumeDisplay (float gain);
    void updatePeakHoldButton();

    juce::Label titleLabel;
    juce::TextButton peakHoldButton { "-inf" };
    juce::ToggleButton muteButton { "M" };
    juce::Slider fader;
    LevelMeter meter;
    juce::Label volumeLabel;
    juce::Rectangle<int> scale;
    float peakHold = 0.0f;
    float resetWindow = 0.0f;
    bool resetting = false, updating = false;

    struct ShownHold
    {
        juce::String text;
        juce::Colour button, textColour;
        bool valid = false;
    } shown;

    SliderUndoSteps faderSteps { fader, [this]
                                 {
                                     if (! updating && onVolumeGestureStarted != nullptr)
                                         onVolumeGestureStarted();
                                 } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MasterChannelStrip)
};
} // namespace UI
