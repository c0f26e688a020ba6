/*
 * Builds one card per manifest inside a content component that a viewport scrolls, and passes the
 * cards' clicks and toggles on to its own listeners. selectedCard points into the owned cards
 * array, so it is set to null before the cards are cleared. A click and setSelectedId both drop
 * the old highlight before setting the new one, but only the click notifies.
 */
#include "ui/library/ExpansionListComponent.h"

#include "ui/window/PaintedText.h"
#include "util/ThreadChecks.h"

ExpansionListComponent::ExpansionListComponent()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    viewport.setViewedComponent (&content, false);
    viewport.setScrollBarsShown (true, false);
    addAndMakeVisible (viewport);
}

ExpansionListComponent::~ExpansionListComponent()
{
    selectedCard = nullptr;
    cards.clear();
}

void ExpansionListComponent::setExpansions (const juce::Array<hxv::ExpansionManifest>& manifests)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    selectedCard = nullptr;
    cards.clear();

    for (const auto& manifest : manifests)
    {
        auto* card = cards.add (new ExpansionCard (manifest));
        card->setListener (this);
        content.addAndMakeVisible (card);
    }

    layoutCards();
    repaint();
}

void ExpansionListComponent::clearCards()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    selectedCard = nullptr;
    cards.clear();
    layoutCards();
    repaint();
}

void ExpansionListComponent::setSelectedId (const juce::String& id)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Clearing first means that an unknown id ends with nothing selected.
    clearSelection();

    for (auto* card : cards)
    {
        if (card->getManifest().id == id)
        {
            selectedCard = card;
            card->setSelected (true);
            return;
        }
    }
}

void ExpansionListComponent::clearSelection()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (selectedCard != nullptr)
        selectedCard->setSelected (false);
    selectedCard = nullptr;
}

void ExpansionListComponent::setEmptyText (const juce::String& text)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    emptyText = text;
    repaint();
}

void ExpansionListComponent::paint (juce::Graphics& g) { g.fillAll (juce::Colour (0xff252526)); }

// Runs after the children have painted, because the viewport fills the whole component and would
// cover text drawn in paint().
void ExpansionListComponent::paintOverChildren (juce::Graphics& g)
{
    if (! cards.isEmpty())
        return;

    g.setColour (juce::Colour (0xffa6a6b2));
    g.setFont (juce::Font (12.0f));
    UI::PaintedText::drawFitted (g, emptyText, getLocalBounds().reduced (16), juce::Justification::centred, 4);
}

void ExpansionListComponent::resized()
{
    viewport.setBounds (getLocalBounds());
    layoutCards();
}

void ExpansionListComponent::layoutCards()
{
    const int width = juce::jmax (80, viewport.getWidth() - viewport.getScrollBarThickness() - 8);

    // Cards start 80 pixels apart and are 76 high, so 4 pixels stay free between them. Three cards
    // start at 4, 84 and 164, and the content becomes 248 high, which gives the viewport its
    // scroll range.
    for (int i = 0; i < cards.size(); ++i)
        cards[i]->setBounds (4, 4 + 80 * i, width, 76);

    content.setSize (viewport.getWidth(), 80 * cards.size() + 8);
}

void ExpansionListComponent::cardClicked (ExpansionCard& card)
{
    if (&card == selectedCard)
        return;

    clearSelection();
    selectedCard = &card;
    card.setSelected (true);
    // A copy, since a listener may rebuild the list and so delete the card during the call.
    const auto manifest = card.getManifest();
    listeners.call ([&manifest] (Listener& l) { l.expansionSelected (manifest); });
}

void ExpansionListComponent::cardEnabledChanged (ExpansionCard& card, bool enabled)
{
    const auto manifest = card.getManifest();
    listeners.call ([&manifest, enabled] (Listener& l) { l.expansionEnabledChanged (manifest, enabled); });
}
