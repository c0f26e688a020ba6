#pragma once

#include "ui/mixer/LevelMeter.h"
#include "ui/window/SliderUndoSteps.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace UI
{
/** One mixer channel: a project track (MIDI or audio) or an aux return. It shows the values it is
    given and reports user edits through its callbacks; it knows neither the project nor the engine.
    Values set from outside never fire onVolumeChanged or onSendChanged. Message thread only. */
class ChannelStrip : public juce::Component
{
public:
    enum class Kind
    {
        track = 0,
        auxReturn = 1
    };

    /** A track strip shorter than this takes the compact form, its knobs in one row. */
    static constexpr int compactBelowHeight = 190;

    ChannelStrip (const juce::String& name, Kind kind);

    std::function<void (const juce::MouseEvent&)> onClicked;
    std::function<void()> onFxClicked;
    std::function<void (float gain)> onVolumeChanged;
    std::function<void (int send, float value)> onSendChanged;
    /** A user gesture on the fader or a knob begins, before its first change: "Volume", "Pan",
        "Width", "REV Send" or "DLY Send". The owner opens the undo step the gesture's edits join. */
    std::function<void (const juce::String& control)> onGestureStarted;

    void setName (const juce::String& name) override;
    void setVolumeGain (float gain);
    float getVolumeGain() const;
    void setSendLevel (int send, float value);
    float getSendLevel (int send) const;
    void setAudioTrackMode (bool audio);
    void setReferenceDimmed (bool dimmed);
    void setSelected (bool selected);
    void setSubtitle (const juce::String& text);
    void setStripColour (juce::Colour colour);
    void setMeterLevels (float leftLevel, float rightLevel, float leftPeak, float rightPeak);
    void tickMeter (float seconds);

    Kind getKind() const noexcept { return kind; }
    bool isAudioTrackMode() const noexcept { return audioTrackMode; }
    bool isReferenceDimmed() const noexcept { return referenceDimmed; }
    bool isSelected() const noexcept { return selected; }
    juce::Colour getStripColour() const noexcept { return stripColour; }
    juce::Rectangle<int> getBadgeBounds() const noexcept { return badge; }
    juce::Rectangle<int> getScaleBounds() const noexcept { return scale; }

    // The mixer attaches the pan, width, mute and solo callbacks itself.
    juce::Slider& getFader() noexcept { return fader; }
    juce::Slider& getPanKnob() noexcept { return panKnob; }
    juce::Slider& getWidthKnob() noexcept { return widthKnob; }
    juce::Slider& getSendKnob (int send) noexcept { return send == 0 ? sendAKnob : sendBKnob; }
    juce::ToggleButton& getMuteButton() noexcept { return muteButton; }
    juce::ToggleButton& getSoloButton() noexcept { return soloButton; }
    juce::TextButton& getFxButton() noexcept { return fxButton; }
    juce::Label& getNameLabel() noexcept { return nameLabel; }
    juce::Label& getSubtitleLabel() noexcept { return subtitleLabel; }
    juce::Label& getVolumeLabel() noexcept { return volumeLabel; }
    LevelMeter& getMeter() noexcept { return meter; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    void updateVolumeDisplay (float gain);
    void updateSendTooltip (int send, float value);
    void applyReferenceDimming();
    void updateControlVisibility();
    void layOutKnobPair (juce::Rectangle<int> row, juce::Slider& left, juce::Label& leftCaption,
                         juce::Slider* right, juce::Label* rightCaption, int captionHeight, int largestKnob);
    void paintScale (juce::Graphics&) const;
    void paintSeparators (juce::Graphics&) const;
    void updateMeterBackdrop();
    void gestureStarted (const juce::String& control);

    const Kind kind;
    juce::Colour stripColour;
    juce::Label nameLabel, subtitleLabel, volumeLabel;
    juce::Label panCaption, widthCaption, sendACaption, sendBCaption;
    juce::Slider fader, panKnob, widthKnob, sendAKnob, sendBKnob;
    juce::TextButton fxButton { "FX" };
    juce::ToggleButton muteButton { "M" }, soloButton { "S" };
    LevelMeter meter;
    bool selected = false, audioTrackMode = false, referenceDimmed = false, updating = false;
    juce::Rectangle<int> badge, scale;

    SliderUndoSteps faderSteps { fader, [this] { gestureStarted ("Volume"); } };
    SliderUndoSteps panSteps { panKnob, [this] { gestureStarted ("Pan"); } };
    SliderUndoSteps widthSteps { widthKnob, [this] { gestureStarted ("Width"); } };
    SliderUndoSteps sendASteps { sendAKnob, [this] { gestureStarted ("REV Send"); } };
    SliderUndoSteps sendBSteps { sendBKnob, [this] { gestureStarted ("DLY Send"); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChannelStrip)
};
} // namespace UI
