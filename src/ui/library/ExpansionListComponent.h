#pragma once

#include "ui/library/ExpansionCard.h"

/** The scrolling stack of pack cards on the left of the expansion browser; keeps one selected and
    reports selection and toggles. Message thread only. */
class ExpansionListComponent : public juce::Component, private ExpansionCard::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void expansionSelected (const hxv::ExpansionManifest& manifest) = 0;
        virtual void expansionEnabledChanged (const hxv::ExpansionManifest& manifest, bool enabled) = 0;
    };

    ExpansionListComponent();
    ~ExpansionListComponent() override;

    void setExpansions (const juce::Array<hxv::ExpansionManifest>& manifests);
    /** Removes every card before the next list of packs. */
    void clearCards();
    /** Highlights the first card with this id, without notifying. */
    void setSelectedId (const juce::String& id);
    void clearSelection();
    void setEmptyText (const juce::String& text);

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    int getNumCards() const noexcept { return cards.size(); }
    ExpansionCard* getCard (int index) const noexcept { return cards[index]; }
    ExpansionCard* getSelectedCard() const noexcept { return selectedCard; }
    juce::Viewport& getViewport() noexcept { return viewport; }
    const juce::String& getEmptyText() const noexcept { return emptyText; }

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

private:
    void cardClicked (ExpansionCard& card) override;
    void cardEnabledChanged (ExpansionCard& card, bool enabled) override;
    void layoutCards();

    juce::OwnedArray<ExpansionCard> cards;
    ExpansionCard* selectedCard = nullptr;
    juce::ListenerList<Listener> listeners;
    juce::String emptyText;
    juce::Viewport viewport;
    juce::Component content;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExpansionListComponent)
};
