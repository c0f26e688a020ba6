#pragma once

#include "ui/FXUnit.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** One tile of an effect chain strip: the module's glyph, name and colour, an on/bypass button,
    a stereo routing button and a remove button; a source and a target of drags.
    Message thread only. */
class FXUnitComponent : public juce::Component, public juce::DragAndDropTarget
{
public:
    /** Implemented by the strip; a tile calls its one listener. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void unitClicked (FXUnitComponent*) = 0;
        virtual void unitBypassToggled (FXUnitComponent*, bool enabled) = 0;
        virtual void unitDragStarted (FXUnitComponent*) = 0;
        virtual void unitDropped (FXUnitComponent* source, FXUnitComponent* target, bool before) = 0;
        virtual void unitRemoveRequested (FXUnitComponent*) = 0;
        virtual void unitDuplicateRequested (FXUnitComponent*) = 0;
        virtual void unitRoutingChanged (FXUnitComponent*, int routing) = 0;
    };

    explicit FXUnitComponent (const FXUnit& unit);
    ~FXUnitComponent() override;

    void setListener (Listener* l) noexcept { listener = l; }
    const FXUnit& getDescriptor() const noexcept { return descriptor; }

    void setEnabledState (bool enabled);
    void setSelected (bool shouldBe);
    bool isSelected() const noexcept { return selected; }
    void setDropIndicator (bool over, bool before);
    bool isDragOver() const noexcept { return dragOver; }
    void setParameter (const juce::String& name, float value);
    int getRouting() const;
    void setRouting (int routing);
    juce::Colour getModuleColour() const;

    juce::TextButton& getRoutingButton() noexcept { return routingButton; }
    juce::TextButton& getEnableButton() noexcept { return enableButton; }
    juce::TextButton& getRemoveButton() noexcept { return removeButton; }

    /** The context menu's items as a right click shows them. */
    juce::PopupMenu createContextMenu() const;
    void handleContextMenuResult (int result);

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

private:
    void styleRoutingButton();
    void styleEnableButton();

    FXUnit descriptor;
    bool selected = false, dragOver = false, dropBefore = false;
    Listener* listener = nullptr;
    juce::TextButton routingButton, enableButton, removeButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FXUnitComponent)
};
