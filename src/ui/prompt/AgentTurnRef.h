#pragma once

#include "ui/prompt/PromptPanel.h"

/** The feedback handle of one finished agent turn; each button of its card holds a copy. */
struct AgentTurnRef
{
    juce::Component::SafePointer<PromptPanel> panel;
    juce::Component::SafePointer<PromptPanel::ChatMessageCard> card;
    juce::String genreId, providerId;
    double verifierScore = -1.0;

    /** Sends the outcome ("kept" 1, "undone" -1) with the card's age; nothing once the panel is gone. */
    void recordOutcome (const juce::String& outcome, int code) const;
};
