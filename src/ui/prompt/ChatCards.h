#pragma once

/*  The agent chat's list of cards: the viewport, the component the cards sit on, and the cards
    from the oldest to the newest, stacked at the viewport's width and stacked again whenever a
    card's height changes.

    What it owns: the cards, the viewport and its content. What a card says and what its buttons
    do is the panel's; the panel places the viewport.

    Threads: the message thread only.
*/

#include "ui/prompt/PromptPanel.h"

class PromptPanel::ChatCards
{
public:
    ChatCards();
    ~ChatCards();

    juce::Viewport& getViewport() noexcept { return viewport; }
    juce::Component& getContent() noexcept { return content; }

    /** Puts a new card at the end of the chat, laid out again whenever its height changes. */
    ChatMessageCard& add (ChatMessageCard* newCard);
    /** Stacks the cards at the viewport's width; then scrolls to the bottom, or as little as shows
        `keepInView`, or stays where it was. */
    void layout (bool scrollToBottom, ChatMessageCard* keepInView = nullptr);
    void clear();

    int size() const noexcept { return cards.size(); }
    ChatMessageCard* get (int index) const noexcept { return cards[index]; }
    ChatMessageCard* getLast() const noexcept { return cards.getLast(); }
    ChatMessageCard* const* begin() const noexcept { return cards.begin(); }
    ChatMessageCard* const* end() const noexcept { return cards.end(); }
    /** The newest card still waiting for this request, or null. */
    ChatMessageCard* findLiveAgentCard (const juce::String& requestId) const;

private:
    juce::Viewport viewport;
    juce::Component content;
    juce::OwnedArray<ChatMessageCard> cards;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChatCards)
};
