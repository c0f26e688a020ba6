#pragma once

#include "ui/mixer/FxKnobSpecs.h"
#include "ui/inspectors/TrackDeviceStrip.h"

#include <functional>
#include <memory>
#include <vector>

namespace UI
{
/** One effect unit of the device strip: name, glyph, on/bypass, routing, remove and, when
    expanded, one knob per parameter. It edits its own copy and reports through its callbacks. */
class TrackDeviceStrip::InlineFxCard : public juce::Component
{
public:
    InlineFxCard (const FXUnit& unit, bool expanded);
    ~InlineFxCard() override;

    std::function<void()> onSelected;
    std::function<void (bool enabled)> onEnabledChanged;
    std::function<void (int routing)> onRoutingChanged;
    std::function<void()> onRemoveRequested;
    std::function<void (const juce::String& parameterId, float value)> onParameterChanging;
    std::function<void (const juce::String& parameterId, float value)> onParameterCommitted;
    /** A knob was taken hold of: its values up to the commit are one gesture. */
    std::function<void()> onParameterGestureStarted;
    std::function<void()> onGestureEnded;

    void updateFromDescriptor (const FXUnit& unit);
    float getParameterValue (const juce::String& name, float fallback) const;
    int getRouting() const;

    const FXUnit& getDescriptor() const noexcept { return descriptor; }
    bool isExpanded() const noexcept { return expanded; }
    int getNumKnobs() const noexcept { return (int) knobs.size(); }
    juce::Component* getKnob (int index) const;
    juce::Label* getValueLabel (int index) const;
    juce::TextButton& getRoutingButton() noexcept { return routingButton; }
    juce::TextButton& getEnableButton() noexcept { return enableButton; }
    juce::TextButton& getRemoveButton() noexcept { return removeButton; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    void buildKnobs();
    void styleRoutingButton();
    void styleEnableButton();
    void styleChoice (juce::TextButton& button, bool on) const;
    void styleToggle (juce::TextButton& button) const;
    void store (int index, float value);
    void sliderChanged (int index);
    void sliderDragEnded (int index);
    void toggleClicked (int index);
    void choiceClicked (int index);
    /** A button's value: live first, then final. */
    void reportClick (const juce::String& id, float value);
    juce::Colour moduleColour() const;

    FXUnit descriptor;
    const bool expanded;
    juce::TextButton routingButton, enableButton, removeButton{ "x" };
    juce::Array<FxKnobSpec> knobSpecs;
    std::vector<bool> dragging;
    std::vector<float> valueAtDragStart;
    std::vector<std::unique_ptr<juce::Component>> knobs;
    std::vector<std::unique_ptr<juce::Label>> nameLabels, valueLabels;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InlineFxCard)
};

/** The bus summary at the head of the row. It only paints. */
class TrackDeviceStrip::CompactBusCard : public juce::Component
{
public:
    juce::String title;
    juce::Colour accent{ 0xff007acc };
    int activeInserts = 0;
    int totalInserts = 0;

    /** The status line as painted. */
    juce::String getStatusText() const;

    void paint (juce::Graphics&) override;
};

/** The background behind the cards, with the signal-flow arrows between them. It only paints. */
class TrackDeviceStrip::FxRackCanvas : public juce::Component
{
public:
    const juce::OwnedArray<InlineFxCard>* cards = nullptr;
    const juce::Component* followingComponent = nullptr;

    void paint (juce::Graphics&) override;
};
} // namespace UI
