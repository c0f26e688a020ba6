// GCC 12 takes the framework listener list's iterator, which unlinks itself when it goes out of
// scope, for a dangling pointer.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif

#include "ui/library/InstrumentListComponent.h"

InstrumentListComponent::InstrumentListComponent()
{
    viewport.setViewedComponent (&content, false);
    viewport.setScrollBarsShown (true, false, false, false);
    addAndMakeVisible (viewport);
}

void InstrumentListComponent::setItems (const std::vector<SampleLibraryEntry>& entries)
{
    clear();

    for (const auto& entry : entries)
    {
        auto* card = cards.add (new InstrumentCard (entry));
        card->setListener (this);
        content.addAndMakeVisible (card);
    }

    layoutCards();
    repaint();
}

void InstrumentListComponent::clear()
{
    selectedCard = nullptr;
    cards.clear();
    layoutCards();
    repaint();
}

void InstrumentListComponent::setEmptyText (const juce::String& text)
{
    emptyText = text;
    repaint();
}

void InstrumentListComponent::layoutCards()
{
    const int width = juce::jmax (viewport.getWidth() - 10, 0);

    for (int i = 0; i < cards.size(); ++i)
        cards[i]->setBounds (0, 78 * i, width, 74);

    content.setSize (width, 78 * cards.size());
}

void InstrumentListComponent::resized()
{
    viewport.setBounds (getLocalBounds());
    layoutCards();
}

void InstrumentListComponent::cardClicked (InstrumentCard& card)
{
    if (selectedCard != nullptr && selectedCard != &card)
        selectedCard->setSelected (false);

    selectedCard = &card;
    card.setSelected (true);
    listeners.call ([&card] (Listener& l) { l.instrumentSelected (card.getEntry()); });
}

void InstrumentListComponent::cardDoubleClicked (InstrumentCard& card)
{
    listeners.call ([&card] (Listener& l) { l.instrumentActivated (card.getEntry()); });
}

void InstrumentListComponent::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff1a1a1f).withAlpha ((juce::uint8) 0xa6));
    g.fillRoundedRectangle (4.0f, 4.0f, (float) juce::jmax (getWidth() - 8, 0), (float) juce::jmax (getHeight() - 8, 0), 6.0f);
}

void InstrumentListComponent::paintOverChildren (juce::Graphics& g)
{
    if (! cards.isEmpty())
        return;

    g.setColour (juce::Colour (0xffa6a6b2));
    g.setFont (13.0f);
    g.drawText (emptyText, 20, 20, juce::jmax (getWidth() - 40, 0), juce::jmax (getHeight() - 40, 0),
                juce::Justification::centred, true);
}
