#pragma once

#include "ui/library/InstrumentCard.h"

#include <vector>

/** The instrument library's scrolling list of cards, one selected; a click selects and previews,
    a double click chooses. Message thread. */
class InstrumentListComponent : public juce::Component, private InstrumentCard::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** The entry is the card's own copy, valid during the call only. */
        virtual void instrumentSelected (const SampleLibraryEntry&) = 0;
        virtual void instrumentActivated (const SampleLibraryEntry&) = 0;
    };

    InstrumentListComponent();

    void setItems (const std::vector<SampleLibraryEntry>& entries);
    void clear();
    void setEmptyText (const juce::String& text);
    const juce::String& getEmptyText() const noexcept { return emptyText; }

    int getNumCards() const noexcept { return cards.size(); }
    InstrumentCard* getCard (int index) const noexcept { return cards[index]; }
    InstrumentCard* getSelectedCard() const noexcept { return selectedCard; }
    juce::Viewport& getViewport() noexcept { return viewport; }

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    void resized() override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;

private:
    void cardClicked (InstrumentCard&) override;
    void cardDoubleClicked (InstrumentCard&) override;
    void layoutCards();

    juce::Viewport viewport;
    juce::Component content;
    juce::OwnedArray<InstrumentCard> cards;
    InstrumentCard* selectedCard = nullptr;
    juce::String emptyText { "No instruments loaded. Click Scan to refresh the library." };
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstrumentListComponent)
};
