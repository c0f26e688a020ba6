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

    regeneration.inFlight = true;
    regeneration.isRepair = repair;
    regeneration.repairPending = repair;
    regeneration.repairCard = offerRevert;
    regeneration.pendingStartBar = startBar;
    regeneration.pendingEndBar = endBar;
    regeneration.pendingTracks = tracks;
    regeneration.pendingSections = sections;
}
