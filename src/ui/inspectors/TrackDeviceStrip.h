#pragma once

#include "ui/FXUnit.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace UI
{
/** The selected track's row of effect devices, docked at the bottom of the workspace.
    Message thread only. */
class TrackDeviceStrip : public juce::Component
{
public:
    TrackDeviceStrip() = default;

    void setCollapsed (bool shouldBe);
    bool isCollapsed() const noexcept { return collapsed; }
    void setExpanded (bool shouldBe);
    bool isExpanded() const noexcept { return expanded; }
    /** The tall form sits beside a tall inspector. */
    void setTallForm (bool shouldBe);
    bool isTallForm() const noexcept { return tallForm; }
    void setDockedAboveInspector (bool shouldBe);
    bool isDockedAboveInspector() const noexcept { return dockedAboveInspector; }

    /** The selected track's name and its kind label ("MIDI", "SINE", "SYNTH", "STEM", "AUD"). */
    void setTrackHeader (const juce::String& trackName, const juce::String& kindLabel, juce::Colour kindColour);
    const juce::String& getTrackName() const noexcept { return trackName; }
    const juce::String& getKindLabel() const noexcept { return kindLabel; }
    juce::Colour getKindColour() const noexcept { return kindColour; }

    /** Shows a chain; the strip reports edits by its key. */
    void setChain (const juce::String& chainKey, const juce::Array<FXUnit>& units);
    const juce::String& getChainKey() const noexcept { return chainKey; }
    const juce::Array<FXUnit>& getChain() const noexcept { return chain; }

    std::function<void (const juce::String& chainKey, const juce::String& unitId, const juce::String& parameterId,
                        float value)>
        onParameterChanged;
    std::function<void (const juce::String& chainKey, const juce::Array<FXUnit>& units)> onChainEdited;
    std::function<void (const juce::String& chainKey)> onChainKeySelected;
    std::function<void (const juce::String& chainKey)> onOpenChainEditor;
    std::function<void()> onSizeChanged;

    void paint (juce::Graphics&) override;

private:
    void changed();

    juce::String chainKey;
    juce::Array<FXUnit> chain;
    juce::String trackName, kindLabel;
    juce::Colour kindColour;

    bool collapsed = false, expanded = false, tallForm = false, dockedAboveInspector = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackDeviceStrip)
};
} // namespace UI
