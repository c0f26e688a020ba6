#pragma once

#include "library/ExpansionRecords.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** One pack or expansion in the expansion browser's list: name, instrument count, badge and an
    enable toggle (not on the "All Packs" and built-in analog cards). Message thread only. */
class ExpansionCard : public juce::Component
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void cardClicked (ExpansionCard& card) = 0;
        virtual void cardEnabledChanged (ExpansionCard& card, bool enabled) = 0;
    };

    explicit ExpansionCard (const hxv::ExpansionManifest& manifest);

    void setListener (Listener* newListener) noexcept { listener = newListener; }
    void setSelected (bool shouldBeSelected);
    bool isSelected() const noexcept { return selected; }
    const hxv::ExpansionManifest& getManifest() const noexcept { return manifest; }
    juce::ToggleButton& getEnableToggle() noexcept { return enableToggle; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    hxv::ExpansionManifest manifest;
    bool hovered = false;
    bool selected = false;
    Listener* listener = nullptr;
    juce::ToggleButton enableToggle;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExpansionCard)
};
