/*
 * Passes a turn's outcome to the panel with its card's age, or 0.0 once the card is gone.
 */
#include "ui/prompt/AgentTurnRef.h"

#include "ui/prompt/ChatMessageCard.h"

void AgentTurnRef::recordOutcome (const juce::String& outcome, int code) const
{
    if (panel == nullptr)
        return;

    const double age = card != nullptr ? card->getAgeSeconds() : 0.0;
    panel->recordTurnOutcomeFeedback (outcome, code, genreId, providerId, verifierScore, age);
}
