#pragma once

#include "backend/AgentReply.h"

#include <vector>

/** The ranges in which a reply's suggested tempo and bar count are used. */
inline bool isReplyTempoValid (int bpm) { return bpm >= 40 && bpm <= 240; }
inline bool isReplyBarsValid (int bars) { return bars >= 4 && bars <= 256; }

/** The tempo a finished turn offers behind its BPM button: 0 and an empty label for none. */
struct ReplyTempoOffer
{
    int bpm = 0;
    juce::String label;
};

/** The first valid "set_bpm" card of the reply, else its own valid suggested tempo. */
ReplyTempoOffer replyTempoOffer (const AgentReply& reply);

/** The reply's action cards as a turn stores them: generate cards filled from the reply's
    suggestions, tempo cards labelled, and a generate and a tempo card added when the reply had
    none. `prompt` is the turn's cleaned prompt. */
std::vector<AgentActionCard> normalizeReplyActionCards (const AgentReply& reply, const juce::String& prompt,
                                                        bool stemProposal);
