/*
 * Reads genre-pack proposals from backend JSON whose key names vary, mapping each group of
 * alternative keys to one field. GenrePackProposal::fromVar does the whole record and hands each
 * entry of the change list to GenrePackFieldChange::fromVar. Both start from a default record and
 * fill in what they find, so input of the wrong type gives defaults rather than an error.
 */
#include "backend/GenrePackProposal.h"

#include "backend/JsonFields.h"
#include "util/Json.h"

using namespace jsonfields;

namespace
{
// Keys are tried in the order given, and one that is present but reads as empty text does not stop
// the search.
juce::String firstNonEmptyText (const juce::var& object, std::initializer_list<const char*> keys)
{
    for (auto key : keys)
    {
        auto value = text (object, key);

        if (value.isNotEmpty())
            return value;
    }

    return {};
}

// The first key present with a non-null value; containers as their JSON text.
juce::String firstPresentValue (const juce::var& object, std::initializer_list<const char*> keys)
{
    for (auto key : keys)
    {
        if (! has (object, key))
            continue;

        auto value = get (object, key);

        if (value.isVoid() || value.isUndefined())
            continue;

        return toText (value);
    }

    return {};
}

// A missing key reads as 0, so it too moves on to the alternative, whose value is returned
// unchecked. With "signal_count" 0 and "supporting_signals" 4 the result is 4.
int firstPositiveCount (const juce::var& object, const char* key, const char* alternative)
{
    auto count = integer (object, key);
    return count < 1 ? integer (object, alternative) : count;
}
} // namespace

GenrePackFieldChange GenrePackFieldChange::fromVar (const juce::var& value)
{
    GenrePackFieldChange change;

    if (value.isString())
    {
        change.line = value.toString();
        return change;
    }

    if (! isObject (value))
        return change;

    change.path = firstNonEmptyText (value, { "path", "field", "key" });
    // An empty string is a real old or new value, so it must win here; firstNonEmptyText would
    // skip it and read the next key instead.
    change.before = firstPresentValue (value, { "before", "old_value", "from" });
    change.after = firstPresentValue (value, { "after", "new_value", "to" });
    change.rationale = firstNonEmptyText (value, { "rationale", "reason" });
    return change;
}

GenrePackProposal GenrePackProposal::fromVar (const juce::var& value)
{
    GenrePackProposal proposal;

    if (! isObject (value))
        return proposal;

    proposal.proposalId = firstNonEmptyText (value, { "proposal_id", "id" });
    proposal.genreId = text (value, "genre_id");
    proposal.status = text (value, "status");

    // The assignment above replaces the member's default with empty text when the key is missing,
    // so the default is put back here.
    if (proposal.status.isEmpty())
        proposal.status = "pending";

    proposal.baseVersion = firstNonEmptyText (value, { "base_version", "current_version" });
    proposal.proposedVersion = firstNonEmptyText (value, { "proposed_version", "target_version" });
    proposal.createdUtc = text (value, "created_utc");
    proposal.signalCount = firstPositiveCount (value, "signal_count", "supporting_signals");
    proposal.sessionCount = firstPositiveCount (value, "session_count", "distinct_sessions");
    proposal.summary = firstNonEmptyText (value, { "summary", "rationale" });

    auto before = get (value, "before_fields");
    auto after = get (value, "after_fields");

    if (isObjectOrArray (before))
        proposal.fieldsBefore = before;

    if (isObjectOrArray (after))
        proposal.fieldsAfter = after;

    // only the first key present is tried, even when its value is no array
    for (auto key : { "diff_lines", "diffs", "changes" })
    {
        if (! has (value, key))
            continue;

        // The var that get returns is gone before the loop runs; the pointer stays valid because
        // value still holds the same reference-counted array.
        if (auto* changes = get (value, key).getArray())
            for (auto& change : *changes)
                proposal.fieldChanges.push_back (GenrePackFieldChange::fromVar (change));

        break;
    }

    auto scores = get (value, "pareto_scores");

    if (! isObject (scores))
        scores = get (value, "pareto");

    if (isObject (scores))
    {
        proposal.hasScores = true;
        proposal.genreAdherence = number (scores, "genre_adherence");
        proposal.producerKeepRate = number (scores, "producer_keep_rate");
        proposal.diversityEntropy = number (scores, "diversity_entropy");
        proposal.dominates = boolean (scores, "pareto_dominates");

        // The fallback of true does not cover a missing key, which toBool reads as false. Without
        // this test, scores that leave the key out would report a regression.
        if (has (scores, "zero_regression"))
            proposal.zeroRegression = boolean (scores, "zero_regression", true);
    }
    else if (has (value, "genre_adherence") || has (value, "producer_keep_rate"))
    {
        // Scores may also sit directly in the proposal. This form leaves dominates and
        // zeroRegression at their defaults.
        proposal.hasScores = true;
        proposal.genreAdherence = number (value, "genre_adherence");
        proposal.producerKeepRate = number (value, "producer_keep_rate");
        proposal.diversityEntropy = number (value, "diversity_entropy");
    }

    proposal.negativePatternNotes = textArray (get (value, "negative_pattern_notes"), true);

    // As with "zero_regression", a missing key would read as false and drop the approval
    // requirement, so the default stays unless the key is there.
    if (has (value, "requires_human_approval"))
        proposal.requiresHumanApproval = boolean (value, "requires_human_approval", true);

    return proposal;
}
