#pragma once

#include "backend/AgentAction.h"
#include "backend/PreferenceFeedback.h"

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

/** Bars of a repair: 0-based first bar, exclusive end. */
struct RepairBarRange
{
    int lo = 0;
    int hi = 0;

    bool isEmpty() const noexcept { return lo >= hi; }
};

/** Bar numbers a backend or a payload hands over are kept within this, so that no arithmetic on
    them overflows. */
constexpr int maxRepairBar = 100000;

/** The range that covers highlighted bar pairs (1-based, inclusive); empty when there are none. */
RepairBarRange repairRangeFromBarPairs (const std::vector<std::pair<int, int>>& pairs);

/** "Regenerating selected range (bars 3-12) [All Tracks] with your critique..." */
juce::String targetedRepairStatusText (RepairBarRange range,
                                       const juce::StringArray& sectionNames,
                                       const juce::StringArray& trackNames);

/** What the window knows that a feedback payload may lack. */
struct FeedbackDefaults
{
    juce::String lastGenerationGenre;
    juce::String currentGenreId;
    juce::String projectName;           // the open project's file name without extension
    juce::String activeThreadId;
};

/** Gives a payload the genre and session it lacks. The record's own placeholders ("unknown",
    "default") count as lacking. */
void fillFeedbackPayload (PreferenceFeedback& payload, const FeedbackDefaults& defaults);

/** What to do after a repair reply: the DAW actions to apply, then the bars and tracks to
    regenerate with the notes as critique. */
struct RepairReplyPlan
{
    std::vector<AgentAction> actions;
    RepairBarRange range;
    juce::StringArray tracks;
    juce::String notes;
    juce::String summary;               // the reply's own summary, trimmed
};

/** Reads the "result" object of an "rsi/repair_highlighted" reply; without a range of its own
    the plan takes the request's. */
RepairReplyPlan readRepairReply (const juce::var& result, const PreferenceFeedback& payload, RepairBarRange requested);
