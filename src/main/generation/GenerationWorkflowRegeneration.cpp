#include "main/generation/GenerationWorkflow.h"

// The bookkeeping of a bar-range regeneration, which the apply step reads when its result arrives.

void GenerationWorkflow::markRegenerationSent (const juce::String& requestId, int startBar, int endBar,
                                               const juce::StringArray& tracks, const juce::StringArray& sections,
                                               bool repair, bool offerRevert)
{
    // A request the user cancelled before stays remembered, so its late result is still dropped.
    markRequestSent (requestId, false);
    missingResultCount = 0;
    progressPercent = 0.0f;

    facts.regeneration.inFlight = true;
    facts.regeneration.isRepair = repair;
    facts.regeneration.repairPending = repair;
    facts.regeneration.repairCard = offerRevert;
    facts.regeneration.pendingStartBar = startBar;
    facts.regeneration.pendingEndBar = endBar;
    facts.regeneration.pendingTracks = tracks;
    facts.regeneration.pendingSections = sections;
}
