#pragma once

#include "ui/FXUnit.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace UI
{
/** The selected track's row of effect devices, docked at the bottom of the workspace: a bus
    summary card, one card per unit of the shown chain (the selected one with its knobs) and
    an add button. It holds the chain it shows and reports edits by chain key.
    Message thread only. */
class TrackDeviceStrip : public juce::Component
{
public:
    class InlineFxCard;
    class CompactBusCard;
    class FxRackCanvas;

    /** The device menu's item that opens the chain in the effect chain editor. */
    static constexpr int openChainEditorItem = 60;

    TrackDeviceStrip();
    ~TrackDeviceStrip() override;

    void setCollapsed (bool shouldBe);
    bool isCollapsed() const noexcept { return collapsed; }
    void setExpanded (bool shouldBe);
    bool isExpanded() const noexcept { return expanded; }
    bool isTallForm() const noexcept { return tallForm; }
    void setDockedAboveInspector (bool shouldBe);
    bool isDockedAboveInspector() const noexcept { return dockedAboveInspector; }

    /** The selected track's name and its kind label ("MIDI", "SINE", "SYNTH", "STEM", "AUD"). */
    void setTrackHeader (const juce::String& trackName, const juce::String& kindLabel, juce::Colour kindColour);
    const juce::String& getTrackName() const noexcept { return trackName; }
    const juce::String& getKindLabel() const noexcept { return kindLabel; }
    juce::Colour getKindColour() const noexcept { return kindColour; }

    /** Shows a chain; the strip reports edits by its key. The same units again refresh the
        cards in place. */
    void setChain (const juce::String& chainKey, const juce::Array<FXUnit>& units);
    const juce::String& getChainKey() const noexcept { return chainKey; }
    const juce::Array<FXUnit>& getChain() const noexcept { return chain; }
    int getSelectedIndex() const noexcept { return selectedIndex; }

    int getNumCards() const noexcept;
    InlineFxCard* getCard (int index) const noexcept;
    CompactBusCard& getBusCard() noexcept { return *busCard; }
    juce::Viewport& getRackViewport() noexcept { return rackViewport; }
    juce::TextButton& getAddButton() noexcept { return addButton; }
    juce::TextButton& getCollapseButton() noexcept { return collapseButton; }
    juce::ComboBox& getTargetChooser() noexcept { return targetChooser; }

    /** The add button's menu: the module types, then the chain editor item. */
    static juce::PopupMenu createDeviceMenu();
    void handleDeviceMenuResult (int result);

    std::function<void (const juce::String& chainKey, const juce::String& unitId, const juce::String& parameterId,
                        float value)>
        onParameterChanged;
    /** A knob of a unit was taken hold of: the values up to its commit are one gesture. */
    std::function<void()> onParameterGestureStarted;
    std::function<void (const juce::String& chainKey, const juce::Array<FXUnit>& units)> onChainEdited;
    std::function<void (const juce::String& chainKey)> onChainKeySelected;
    std::function<void (const juce::String& chainKey)> onOpenChainEditor;
    std::function<void()> onSizeChanged;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void changed();
    void rebuildCards();
    void scheduleRebuild();
    void connectCard (InlineFxCard& card, const juce::String& unitId);
    void editUnit (const juce::String& unitId, const std::function<void (FXUnit&)>& edit);
    void removeUnit (const juce::String& unitId);
    void commitChain();
    void refreshBusCard();
    void targetChosen();
    void layoutRow();

    juce::String chainKey, trackChainKey;
    juce::Array<FXUnit> chain;
    int selectedIndex = 0;
    juce::String trackName, kindLabel;
    juce::Colour kindColour;

    bool collapsed = false, expanded = false, tallForm = false, dockedAboveInspector = false;

    juce::TextButton collapseButton{ "v" }, addButton{ "+" };
    juce::ComboBox targetChooser;
    // The row scrolls sideways when its cards are wider than the strip.
    juce::Viewport rackViewport;
    juce::Component rackContent;
    std::unique_ptr<FxRackCanvas> rackCanvas;
    std::unique_ptr<CompactBusCard> busCard;
    juce::OwnedArray<InlineFxCard> cards;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackDeviceStrip)
};
} // namespace UI
