#include "ui/library/InstrumentListComponent.h"

#include "ui/window/PaintedText.h"

InstrumentListComponent::InstrumentListComponent()
{
    viewport.setViewedComponent (&content, false);
    viewport.setScrollBarsShown (true, false, false, false);
    viewport.setSingleStepSizes (rowHeight / 2, rowHeight / 2);
    viewport.onVisibleAreaChanged = [this] { updateVisibleCards(); };
    addAndMakeVisible (viewport);
}

void InstrumentListComponent::setItems (const std::vector<SampleLibraryEntry>& entries)
{
    std::vector<Item> shared;
    shared.reserve (entries.size());
    for (const auto& entry : entries)
        shared.push_back (std::make_shared<const SampleLibraryEntry> (entry));
    setItems (std::move (shared));
}

void InstrumentListComponent::setItems (std::vector<Item> entries)
{
    items = std::move (entries);
    selectedRow = -1;

    // Every card may now show another entry under the same row number.
    for (auto* card : cards)
        card->setRow (-1);

    layoutContent();
    updateVisibleCards();
    repaint();
}

void InstrumentListComponent::clear()
{
    setItems (std::vector<Item>());
}

void InstrumentListComponent::setEmptyText (const juce::String& text)
{
    if (emptyText == text)
        return;

    emptyText = text;
    repaint();
}

InstrumentCard* InstrumentListComponent::getCardForRow (int row) const noexcept
{
    if (row < 0)
        return nullptr;

    for (auto* card : cards)
        if (card->getRow() == row)
            return card;

    return nullptr;
}

int InstrumentListComponent::getCardWidth() const noexcept
{
    return juce::jmax (viewport.getWidth() - 10, 0);
}

void InstrumentListComponent::layoutContent()
{
    const int width = getCardWidth();
    content.setSize (width, rowHeight * getNumItems());

    for (auto* card : cards)
        if (card->getRow() >= 0)
            card->setBounds (0, rowHeight * card->getRow(), width, cardHeight);
}

void InstrumentListComponent::updateVisibleCards()
{
    const auto area = viewport.getViewArea();
    const int count = getNumItems();
    int first = 0, last = -1;

    if (count > 0 && area.getHeight() > 0)
    {
        first = juce::jlimit (0, count - 1, area.getY() / rowHeight);
        last = juce::jlimit (0, count - 1, (area.getBottom() - 1) / rowHeight);
    }

    juce::Array<InstrumentCard*> spares;
    for (auto* card : cards)
        if (card->getRow() < first || card->getRow() > last)
            spares.add (card);

    const int width = getCardWidth();

    for (int row = first; row <= last; ++row)
    {
        if (getCardForRow (row) != nullptr)
            continue;

        auto* card = spares.isEmpty() ? nullptr : spares.removeAndReturn (spares.size() - 1);
        if (card == nullptr)
        {
            card = cards.add (new InstrumentCard());
            card->setListener (this);
            content.addChildComponent (card);
        }

        card->setEntry (*items[(size_t) row], row);
        card->setSelected (row == selectedRow);
        card->setBounds (0, rowHeight * row, width, cardHeight);
        card->setVisible (true);
    }

    // Spares keep their component, out of sight, for the next rows that scroll in.
    for (auto* card : spares)
    {
        card->setRow (-1);
        card->setVisible (false);
    }
}

void InstrumentListComponent::resized()
{
    viewport.setBounds (getLocalBounds());
    layoutContent();
    updateVisibleCards();
}

void InstrumentListComponent::cardClicked (InstrumentCard& card)
{
    const int row = card.getRow();
    if (row < 0 || row >= getNumItems())
        return;

    if (auto* previous = getSelectedCard(); previous != nullptr && previous != &card)
        previous->setSelected (false);

    selectedRow = row;
    card.setSelected (true);
    const auto entry = items[(size_t) row]; // a listener may replace the items
    listeners.call ([&entry] (Listener& l) { l.instrumentSelected (*entry); });
}

void InstrumentListComponent::cardDoubleClicked (InstrumentCard& card)
{
    const int row = card.getRow();
    if (row < 0 || row >= getNumItems())
        return;

    const auto entry = items[(size_t) row]; // a listener may replace the items
    listeners.call ([&entry] (Listener& l) { l.instrumentActivated (*entry); });
}

void InstrumentListComponent::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff1a1a1f).withAlpha ((juce::uint8) 0xa6));
    g.fillRoundedRectangle (4.0f, 4.0f, (float) juce::jmax (getWidth() - 8, 0), (float) juce::jmax (getHeight() - 8, 0), 6.0f);
}

void InstrumentListComponent::paintOverChildren (juce::Graphics& g)
{
    if (! items.empty())
        return;

    g.setColour (juce::Colour (0xffa6a6b2));
    g.setFont (13.0f);
    UI::PaintedText::draw (g, emptyText, 20, 20, juce::jmax (getWidth() - 40, 0), juce::jmax (getHeight() - 40, 0),
                           juce::Justification::centred, true);
}
