#pragma once

#include "ui/library/InstrumentCard.h"

#include <memory>
#include <vector>

/** The instrument library's scrolling list of cards, one selected; a click selects and previews,
    a double click chooses. The list holds every entry but makes cards only for the rows in view,
    and hands them to other rows as it scrolls, so that a library of any size costs the same to
    show, search and scroll. Message thread. */
class InstrumentListComponent : public juce::Component, private InstrumentCard::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** The entry is a copy, valid during the call only. */
        virtual void instrumentSelected (const SampleLibraryEntry&) = 0;
        virtual void instrumentActivated (const SampleLibraryEntry&) = 0;
    };

    /** Shared with the library that holds it, so a list of any length is made without copying entries. */
    using Item = std::shared_ptr<const SampleLibraryEntry>;

    static constexpr int rowHeight = 78, cardHeight = 74;

    InstrumentListComponent();

    /** Replaces the entries; the selection and the scroll position go back to none and the top. */
    void setItems (std::vector<Item> entries);
    /** Copies of the entries. */
    void setItems (const std::vector<SampleLibraryEntry>& entries);
    void clear();
    void setEmptyText (const juce::String& text);
    const juce::String& getEmptyText() const noexcept { return emptyText; }

    int getNumItems() const noexcept { return (int) items.size(); }
    const SampleLibraryEntry& getItem (int row) const { return *items[(size_t) row]; }
    /** -1 when nothing is selected. */
    int getSelectedRow() const noexcept { return selectedRow; }
    /** The card that shows the row, or nullptr while the row is out of view. */
    InstrumentCard* getCardForRow (int row) const noexcept;
    InstrumentCard* getSelectedCard() const noexcept { return getCardForRow (selectedRow); }
    /** The cards that exist: those of the rows in view, plus spares. */
    int getNumCards() const noexcept { return cards.size(); }
    juce::Viewport& getViewport() noexcept { return viewport; }

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    void resized() override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;

private:
    struct ListViewport : juce::Viewport
    {
        std::function<void()> onVisibleAreaChanged;
        void visibleAreaChanged (const juce::Rectangle<int>&) override
        {
            if (onVisibleAreaChanged != nullptr)
                onVisibleAreaChanged();
        }
    };

    void cardClicked (InstrumentCard&) override;
    void cardDoubleClicked (InstrumentCard&) override;
    void layoutContent();
    void updateVisibleCards();
    int getCardWidth() const noexcept;

    ListViewport viewport;
    juce::Component content;
    std::vector<Item> items;
    juce::OwnedArray<InstrumentCard> cards;
    int selectedRow = -1;
    juce::String emptyText { "No instruments loaded. Click Scan to refresh the library." };
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstrumentListComponent)
};
