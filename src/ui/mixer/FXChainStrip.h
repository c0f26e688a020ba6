#pragma once

#include "ui/mixer/FXUnitComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The chain of one target as a row of unit tiles in signal order: adds units from the
    "+ Add FX" menu, reorders them by drag and drop and keeps one selection. Message thread only. */
class FXChainStrip : public juce::Component,
                     public juce::DragAndDropContainer,
                     public juce::DragAndDropTarget,
                     private FXUnitComponent::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** A unit was added, removed, moved, duplicated, bypassed or re-routed. */
        virtual void chainEdited (FXChainStrip*) = 0;
        /** The selection is now this unit, or null. */
        virtual void unitSelected (FXChainStrip*, FXUnitComponent*) = 0;
    };

    FXChainStrip();
    ~FXChainStrip() override;

    void setTitle (const juce::String& text);
    void setUnits (const juce::Array<FXUnit>& descriptors);
    void clearUnits();
    void insertUnit (const FXUnit& unit, int index);
    void appendUnit (const FXUnit& unit) { insertUnit (unit, units.size()); }
    void removeUnit (int index);
    void moveUnit (int from, int to);
    void selectFirstUnit();
    bool selectUnitById (const juce::String& id);
    bool setUnitParameter (const juce::String& unitId, const juce::String& name, float value);
    juce::Array<FXUnit> getDescriptors() const;
    /** A tile's position in the strip, or -1. */
    int indexOfUnit (const FXUnitComponent* unit) const { return units.indexOf (unit); }

    int getNumUnits() const noexcept { return units.size(); }
    FXUnitComponent* getUnit (int index) const noexcept { return units[index]; }
    FXUnitComponent* getSelectedUnit() const noexcept { return selectedUnit; }
    juce::TextButton& getAddButton() noexcept { return addButton; }
    /** What an empty chain says; it wraps rather than being cut. */
    juce::Label& getEmptyHint() noexcept { return emptyHint; }
    bool isDragHovering() const noexcept { return dragHover; }

    /** What the add menu's callback does with a result. */
    void handleAddMenuResult (int result);

    void addListener (Listener* l) { listeners.add (l); }
    void removeListener (Listener* l) { listeners.remove (l); }

    void paint (juce::Graphics&) override;
    void resized() override;

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

private:
    void unitClicked (FXUnitComponent*) override;
    void unitBypassToggled (FXUnitComponent*, bool) override;
    void unitDragStarted (FXUnitComponent*) override;
    void unitDropped (FXUnitComponent* source, FXUnitComponent* target, bool before) override;
    void unitRemoveRequested (FXUnitComponent*) override;
    void unitDuplicateRequested (FXUnitComponent*) override;
    void unitRoutingChanged (FXUnitComponent*, int) override;

    FXUnitComponent* makeTile (const FXUnit& unit);
    void layoutUnits();
    void clearDropIndicators();
    void notifyEdited();
    void notifySelected (FXUnitComponent* unit);

    juce::String title;
    juce::OwnedArray<FXUnitComponent> units;
    FXUnitComponent* selectedUnit = nullptr;
    bool dragHover = false;
    juce::Label titleLabel, emptyHint;
    juce::TextButton addButton{ "+ Add FX" };
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FXChainStrip)
};
