/*
 * Keeps stem contexts by request id, with the newest also held apart as the pending one.
 */
#include "ui/prompt/StemRefineTurns.h"

void StemRefineTurns::start (const juce::String& requestId, const StemRefineContext& context)
{
    // Tested before the insert, so up to 33 turns are held; the next start drops them all.
    if (byRequestId.size() > 32)
        byRequestId.clear();

    byRequestId[requestId.toStdString()] = context;
    last = context;
    pending = true;
}

const StemRefineContext* StemRefineTurns::find (const juce::String& requestId) const
{
    const auto it = byRequestId.find (requestId.toStdString());
    return it != byRequestId.end() ? &it->second : nullptr;
}

void StemRefineTurns::forget (const juce::String& requestId)
{
    byRequestId.erase (requestId.toStdString());
}

void StemRefineTurns::clear()
{
    byRequestId.clear();
    pending = false;
}
