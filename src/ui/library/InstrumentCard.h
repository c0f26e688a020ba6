#pragma once

#include "backend/SampleLibraryEntry.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** One entry of the library scan as a card: name, source and category badges, an info line, the
    tags, a category stripe and a star that shows the favourite mark. The list hands a card from
    row to row as it scrolls, so the entry and row it shows change. Message thread. */
class InstrumentCard : public juce::Component, public juce::SettableTooltipClient
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void cardClicked (InstrumentCard&) = 0;
        virtual void cardDoubleClicked (InstrumentCard&) = 0;
    };

    InstrumentCard();

    void setEntry (const SampleLibraryEntry& newEntry, int row);
    const SampleLibraryEntry& getEntry() const noexcept { return entry; }
    /** The list row shown, -1 for a spare card. */
    int getRow() const noexcept { return row; }
    void setRow (int newRow) noexcept { row = newRow; }
    void setListener (Listener* newListener) noexcept { listener = newListener; }
    void setSelected (bool);
    bool isSelected() const noexcept { return selected; }
    juce::TextButton& getStar() noexcept { return star; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    SampleLibraryEntry entry;
    int row = -1;
    bool hovered = false, selected = false;
    Listener* listener = nullptr;
    juce::TextButton star { juce::String (juce::CharPointer_UTF8 ("\xe2\x98\x85")) };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstrumentCard)
};
