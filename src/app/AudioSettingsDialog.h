#pragma once

#include "engine/AudioEngine.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <utility>
#include <vector>

/** The "Audio I/O Settings" window's content: the framework's device selector plus the second
    input capture, a live input meter and a status of output, input and latency. It keeps no
    settings of its own; every choice goes to the engine and every text is rebuilt from it.
    Message thread only. */
class AudioSettingsDialog : public juce::Component,
                            private juce::ChangeListener,
                            private hxv::AudioEngine::Listener,
                            private juce::Timer
{
public:
    static constexpr int sameAsOutputId = 1;
    static constexpr int firstDeviceId = 100;

    explicit AudioSettingsDialog (hxv::AudioEngine& engine);
    ~AudioSettingsDialog() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    void refreshInputDeviceList();
    void updateStatusText();
    void inputDeviceChosen();
    void refreshClicked();
    void testRetryClicked();
    void closeClicked();
    /** One meter tick: what the 33 ms timer does. */
    void updateMeter();

    juce::ComboBox& getInputDeviceList() noexcept { return inputDeviceList; }
    juce::Button& getRefreshButton() noexcept { return refreshButton; }
    juce::Button& getTestRetryButton() noexcept { return testRetryButton; }
    juce::Button& getCloseButton() noexcept { return closeButton; }
    juce::String getStatusText() const { return statusLabel.getText(); }
    juce::String getHintText() const { return hintLabel.getText(); }
    juce::Colour getHintColour() const { return hintLabel.findColour (juce::Label::textColourId); }
    juce::String getLevelText() const { return levelLabel.getText(); }
    juce::Colour getLevelColour() const { return levelLabel.findColour (juce::Label::textColourId); }
    float getMeterBar() const noexcept { return meterBar; }
    float getPeakMarker() const noexcept { return peakMarker; }

    static constexpr float barFallFactor = 0.84f, peakFallFactor = 0.94f;

    static juce::String formatSampleRateKHz (double rate);
    /** One tick of a meter position: it jumps up to a higher reading and falls by the factor
        otherwise, snapping to 0 below 0.004. */
    static float followMeter (float current, float position, float fallFactor);
    static float levelToMeterPosition (float level);
    /** The level text and its colour for a peak (linear), loudest channel and channel count. */
    static std::pair<juce::String, juce::Colour> describeLevel (float peak, int loudestChannel, int inputChannels);
    /** The list text of one capture device. */
    static juce::String describeDevice (const hxv::CaptureDeviceInfo& device);

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void audioDeviceChanged() override;
    void timerCallback() override { updateMeter(); }
    void drawInputMeter (juce::Graphics&, juce::Rectangle<int> area) const;
    bool interfaceTestHolds (const juce::String& inputName, const juce::String& notice) const;

    hxv::AudioEngine& engine;
    std::unique_ptr<juce::AudioDeviceSelectorComponent> deviceSelector;
    juce::Label titleLabel, groupTitleLabel, inputDeviceLabel;
    juce::ComboBox inputDeviceList;
    juce::TextButton refreshButton { "Refresh" };
    juce::Label inputLevelLabel, levelLabel;
    juce::TextButton testRetryButton { "Test / Retry" };
    std::vector<hxv::CaptureDeviceInfo> devices;
    bool suppressListChanges = false;
    juce::Rectangle<int> groupArea, meterArea, statusArea;
    float meterBar = 0.0f, peakMarker = 0.0f;
    bool lastHasInput = false;
    juce::String lastNotice, retryOutcome;
    juce::Label statusLabel, hintLabel;
    juce::TextButton closeButton { "Close" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioSettingsDialog)
};

/** Opens a new dialog in its own window, centred on the reference component's window; the dialog
    closes when the reference component goes. */
void showAudioSettingsDialog (hxv::AudioEngine& engine, juce::Component* reference);
