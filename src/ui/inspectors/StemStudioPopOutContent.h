#pragma once

#include "ui/FXUnit.h"
#include "ui/inspectors/TrackDeviceStrip.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace UI
{
class AudioStemInspector;

/** What the stem studio window shows: the popped-out stem inspector above the stem's own device
    strip. The inspector belongs to the workspace; this content only holds it while popped out. */
class StemStudioPopOutContent : public juce::Component
{
public:
    explicit StemStudioPopOutContent (AudioStemInspector& inspector);
    ~StemStudioPopOutContent() override;

    void setTarget (const juce::String& chainKey, const juce::String& title);
    void setChain (const juce::String& chainKey, const juce::Array<FXUnit>& units);
    void setDeviceStripVisible (bool shouldBe);
    bool isDeviceStripVisible() const noexcept { return stripVisible; }
    /** Takes the inspector out of this content; it stays alive for the workspace. */
    void releaseInspector();
    TrackDeviceStrip& getDeviceStrip() noexcept { return strip; }
    const juce::String& getChainKey() const noexcept { return chainKey; }
    const juce::String& getTitle() const noexcept { return title; }

    std::function<void (const juce::String& chainKey, const juce::String& unitId, const juce::String& parameterId,
                        float value)>
        onParameterChanged;
    std::function<void (const juce::String& chainKey, const juce::Array<FXUnit>& units)> onChainChanged;
    std::function<void (const juce::String& chainKey)> onOpenChain;
    std::function<void()> onStripToggled;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    AudioStemInspector* inspector = nullptr;
    TrackDeviceStrip strip;
    juce::String chainKey, title;
    bool stripVisible = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StemStudioPopOutContent)
};
} // namespace UI
