/*
 * Keeps the chat's cards in a scrolling column, oldest at the top. Adding a card neither sizes nor
 * places it: layout() does that for the whole column, and runs again whenever a card reports that
 * its own layout changed.
 */
#include "ui/prompt/ChatCards.h"

#include "ui/prompt/ChatMessageCard.h"
#include "util/ThreadChecks.h"

PromptPanel::ChatCards::ChatCards()
{
    viewport.setViewedComponent (&content, false);
    viewport.setScrollBarsShown (true, false);
}

// Detaches the content so that the viewport lets go of it before the members are destroyed.
PromptPanel::ChatCards::~ChatCards() { viewport.setViewedComponent (nullptr, false); }

PromptPanel::ChatMessageCard& PromptPanel::ChatCards::add (ChatMessageCard* newCard)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto* card = cards.add (newCard);
    // The card dies with this list, so it may call back into it.
    card->onLayoutChanged = [this] { layout (false); };
    content.addAndMakeVisible (card);
    return *card;
}

void PromptPanel::ChatCards::clear()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    cards.clear();
}

PromptPanel::ChatMessageCard* PromptPanel::ChatCards::findLiveAgentCard (const juce::String& requestId) const
{
    if (requestId.isEmpty())
        return nullptr;

    // The search runs from the newest card back, so the latest one wins if two live cards share an
    // id.
    for (int i = cards.size(); --i >= 0;)
        if (auto* card = cards.getUnchecked (i); card->isStreamingTurn() && card->getRequestId() == requestId)
            return card;

    return nullptr;
}

void PromptPanel::ChatCards::layout (bool scrollToBottom, ChatMessageCard* keepInView)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const int v = viewport.getWidth(), h = viewport.getHeight();
    // Read before the content is resized below, because resizing can itself move the view.
    const int y0 = viewport.getViewPositionY();
    const int contentWidth = juce::jmax (160, v - 10);
    const int cardWidth = juce::jmax (144, contentWidth - 4);

    int y = 2;

    for (auto* card : cards)
    {
        // A card's height depends on its width, so every card is measured again on each pass.
        const int cardHeight = card->computeMetrics (cardWidth).totalHeight;
        card->setBounds (2, y, cardWidth, cardHeight);
        y += cardHeight + 4;
    }

    const int contentHeight = juce::jmax (h, y + 2);
    content.setSize (contentWidth, contentHeight);
    const int maxScroll = juce::jmax (0, contentHeight - h);

    int target = juce::jlimit (0, maxScroll, y0);

    if (scrollToBottom)
    {
        target = maxScroll;
    }
    else if (keepInView != nullptr && h > 0)
    {
        const auto card = keepInView->getBounds();

        // With h 300, target 0 and a card ending at 420, the view moves to 126, leaving 6 pixels
        // below it. The bottom is tested first, so a card taller than the view shows its end.
        if (card.getBottom() > target + h)
            target = card.getBottom() - h + 6;
        else if (card.getY() < target)
            target = card.getY() - 4;

        target = juce::jlimit (0, maxScroll, target);
    }

    if (viewport.getViewedComponent() != nullptr)
        viewport.setViewPosition (0, target);
}
