/*
 * Decides what a targeted repair covers and what its reply asks for, without keeping any state
 * between calls. Highlighted bar pairs become one 0-based range with an exclusive end, which the
 * status text turns back into 1-based bars. A payload gets its missing genre and session from the
 * defaults. The reply is then read against that payload and the requested range, both of which
 * serve as fallbacks.
 */
#include "main/agent/SectionRepairRules.h"
#include "main/common/RegenerationRules.h"

#include <cmath>
#include <limits>

namespace
{
constexpr int maxRepairNotes = 4;

// The limit is applied while the value is still a double, because casting NaN, infinity or a huge
// number to int is undefined. So 1e12 gives 100000, and -3 and NaN give 0.
int clampBar (double value)
{
    return std::isfinite (value) ? (int) juce::jlimit (0.0, (double) maxRepairBar, value) : 0;
}

// Booleans and numeric strings do not count, so a pair such as ["3", 8] is skipped instead of
// being converted.
bool isNumber (const juce::var& value)
{
    return value.isInt() || value.isInt64() || value.isDouble();
}

/** A bar number of the reply: a number kept within 0..maxRepairBar. */
int barOf (const juce::var& value)
{
    return clampBar ((double) value);
}

// A property that is there but void counts as missing.
bool holds (const juce::var& object, const juce::Identifier& name)
{
    auto* o = object.getDynamicObject();
    return o != nullptr && o->hasProperty (name) && ! o->getProperty (name).isVoid();
}

void addNamesOnce (juce::StringArray& names, const juce::var& list)
{
    if (auto* items = list.getArray())
        for (const auto& item : *items)
            if (item.isString() && ! names.contains (item.toString()))
                names.add (item.toString());
}
} // namespace

RepairBarRange repairRangeFromBarPairs (const std::vector<std::pair<int, int>>& pairs)
{
    // The inverted start lets the first pair set both ends through jmin and jmax.
    RepairBarRange range { std::numeric_limits<int>::max(), -1 };

    for (const auto& [first, last] : pairs)
    {
        // The pair (3, 12) gives lo 2 and hi 12. A reversed pair such as (8, 5) shrinks to its
        // first bar, 7 to 8.
        const int s = juce::jmax (clampBar (first), 1);
        const int e = juce::jmax (clampBar (last), s);
        range.lo = juce::jmin (range.lo, s - 1);
        range.hi = juce::jmax (range.hi, e);
    }

    // The inverted start values must not leave here: lo + 1 on the largest int would overflow.
    return range.isEmpty() ? RepairBarRange() : range;
}

juce::String targetedRepairStatusText (RepairBarRange range,
                                       const juce::StringArray& sectionNames,
                                       const juce::StringArray& trackNames)
{
    return regeneratingBarsText (sectionNames, "selected range", range.lo + 1, range.hi, trackNames)
           + " with your critique...";
}

void fillFeedbackPayload (PreferenceFeedback& payload, const FeedbackDefaults& defaults)
{
    const auto genre = payload.genreId.trim();

    // The trimmed copy serves the test alone; a genre that is kept stays as it came, spaces
    // included.
    if (genre.isEmpty() || genre == "unknown")
        payload.genreId = defaults.lastGenerationGenre.isNotEmpty() ? defaults.lastGenerationGenre : defaults.currentGenreId;

    const auto session = payload.sessionId.trim();

    if (session.isEmpty() || session == "default")
    {
        const auto project = defaults.projectName.trim();
        payload.sessionId = project.isNotEmpty() ? project : defaults.activeThreadId;
    }
}

RepairReplyPlan readRepairReply (const juce::var& result, const PreferenceFeedback& payload, RepairBarRange requested)
{
    RepairReplyPlan plan;

    if (auto* actions = result["daw_actions"].getArray())
        for (const auto& action : *actions)
            plan.actions.push_back (parseAgentAction (action));

    RepairBarRange range { std::numeric_limits<int>::max(), -1 };

    if (auto* targets = result["regeneration_targets"].getArray())
    {
        for (const auto& target : *targets)
        {
            if (target.getDynamicObject() == nullptr)
                continue;

            // These bars are 0-based with an exclusive end, unlike the repaired ranges below.
            // Targets 4 to 8 and 12 to 16 merge into 4 to 16, gap included. A target without an
            // end covers no bars, but its tracks still count.
            const int s = holds (target, "start_bar") ? barOf (target["start_bar"]) : 0;
            const int e = holds (target, "end_bar") ? juce::jmax (barOf (target["end_bar"]), s) : s;

            if (s < e)
            {
                range.lo = juce::jmin (range.lo, s);
                range.hi = juce::jmax (range.hi, e);
            }

            addNamesOnce (plan.tracks, target["target_tracks"]);
        }
    }

    if (range.isEmpty())
    {
        // these are 1-based and inclusive
        if (auto* repaired = result["repaired_bar_ranges"].getArray())
        {
            for (const auto& pair : *repaired)
            {
                if (! pair.isArray() || pair.size() < 2 || ! isNumber (pair[0]) || ! isNumber (pair[1]))
                    continue;

                const int s = juce::jmax (barOf (pair[0]), 1);
                range.lo = juce::jmin (range.lo, s - 1);
                range.hi = juce::jmax (range.hi, juce::jmax (barOf (pair[1]), s));
            }
        }

        addNamesOnce (plan.tracks, result["repaired_tracks"]);

        // Neither list gave any bars, so the request's range stands, even if it is empty itself.
        if (range.isEmpty())
            range = requested;
    }

    plan.range = range;

    if (plan.tracks.isEmpty())
        plan.tracks = payload.highlightedTracks;

    juce::StringArray notes;

    if (const auto opinion = payload.opinionMarkdown.trim(); opinion.isNotEmpty())
        notes.add (opinion);

    // The opinion counts towards the limit of four, so with one at most three changes follow.
    if (auto* changes = result["applied_changes"].getArray())
        for (const auto& change : *changes)
            if (change.isString() && change.toString().trim().isNotEmpty() && notes.size() < maxRepairNotes)
                notes.add (change.toString().trim());

    plan.notes = notes.joinIntoString ("; ");
    plan.summary = result["summary"].toString().trim();
    return plan;
}
