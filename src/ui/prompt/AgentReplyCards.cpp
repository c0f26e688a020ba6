/*
 * Turns an agent's reply into the tempo and the action cards a chat turn can offer. Both functions
 * read the reply without changing it, treat a tempo outside the header's range as absent, and
 * share one wording for tempo labels. Normalizing works on a copy in two passes: existing cards
 * are completed first, and what that pass found decides which cards are appended.
 */
#include "ui/prompt/AgentReplyCards.h"

#include "ui/prompt/PromptText.h"

namespace
{

juce::String tempoLabel (int bpm) { return "Set " + juce::String (bpm) + " BPM"; }
} // namespace

ReplyTempoOffer replyTempoOffer (const AgentReply& reply)
{
    // Card order decides: with tempo cards of 300 and 128 and a suggested 90, the 300 is skipped
    // as out of range and 128 is offered.
    for (const auto& card : reply.actionCards)
        if (card.actionType == "set_bpm" && isReplyTempoValid (card.bpm))
            return { card.bpm, card.label.isNotEmpty() ? card.label : tempoLabel (card.bpm) };

    if (isReplyTempoValid (reply.suggestedBpm))
        return { reply.suggestedBpm, tempoLabel (reply.suggestedBpm) };

    return {};
}

std::vector<AgentActionCard> normalizeReplyActionCards (const AgentReply& reply, const juce::String& prompt,
                                                        bool stemProposal)
{
    const bool bpmValid = isReplyTempoValid (reply.suggestedBpm);
    auto cards = reply.actionCards;
    bool hasGenerate = false, hasTempo = false;

    for (auto& card : cards)
    {
        if (card.actionType == "generate" || card.actionType == "regenerate")
        {
            hasGenerate = true;
            // Stripping comes before the emptiness test, so a prompt that it leaves empty falls
            // back to the turn's prompt.
            card.prompt = stripMemoryTags (card.prompt);

            if (card.prompt.isEmpty() && prompt.isNotEmpty())
                card.prompt = prompt;

            if (card.negativePrompt.isEmpty())
                card.negativePrompt = reply.suggestedNegativePrompt;

            if (card.genre.isEmpty())
                card.genre = reply.suggestedGenre;

            // A card's own valid tempo wins; an invalid one is replaced only by a valid
            // suggestion, so 0 with a suggested 500 stays 0.
            if (! isReplyTempoValid (card.bpm) && bpmValid)
                card.bpm = reply.suggestedBpm;

            if (! isReplyBarsValid (card.bars) && isReplyBarsValid (reply.suggestedBars))
                card.bars = reply.suggestedBars;
        }
        else if (card.actionType == "set_bpm" && isReplyTempoValid (card.bpm))
        {
            // An out-of-range tempo card does not get here, so it stays unchanged and does not
            // stop a valid one being appended below.
            hasTempo = true;

            if (card.genre.isEmpty())
                card.genre = reply.suggestedGenre;

            if (card.label.isEmpty())
                card.label = tempoLabel (card.bpm);
        }
    }

    if (stemProposal)
        return cards;

    if (prompt.isNotEmpty() && ! hasGenerate)
    {
        AgentActionCard card;
        card.actionId = "persisted_gen";
        card.actionType = "generate";
        card.label = "Generate This";
        card.prompt = prompt;
        card.negativePrompt = reply.suggestedNegativePrompt;
        card.genre = reply.suggestedGenre;
        card.bpm = bpmValid ? reply.suggestedBpm : 0;
        card.bars = isReplyBarsValid (reply.suggestedBars) ? reply.suggestedBars : 0;
        cards.push_back (card);
    }

    if (bpmValid && ! hasTempo)
    {
        AgentActionCard card;
        card.actionId = "persisted_bpm";
        card.actionType = "set_bpm";
        card.label = tempoLabel (reply.suggestedBpm);
        card.bpm = reply.suggestedBpm;
        card.genre = reply.suggestedGenre;
        cards.push_back (card);
    }

    return cards;
}
