/*
 * Turns typed arguments into the params object of a JSON-RPC call, and turns the value that comes
 * back into proposal records. Each builder starts from paramsWithSchema, so schema_version 1 is
 * present in all of them, then adds its own keys to that one object. A text passed through
 * setIfNotEmpty loses its key when empty, while one set directly is sent even when empty. Nothing
 * here keeps state between calls.
 */
#include "backend/JsonRpcClient.h"

#include "backend/JsonFields.h"

// Params of the typed JSON-RPC calls, also used directly by callers that post their own bodies.

namespace
{
using jsonfields::newObject;

// The var must already hold an object, since the pointer is not checked; the vars passed here come
// from newObject. The reference stays good only while some var still holds that object.
juce::DynamicObject& objectOf (juce::var& v)
{
    return *v.getDynamicObject();
}

juce::var paramsWithSchema()
{
    auto params = newObject();
    objectOf (params).setProperty ("schema_version", 1);
    return params;
}

void setIfNotEmpty (juce::var& params, const juce::Identifier& key, const juce::String& text)
{
    if (text.isNotEmpty())
        objectOf (params).setProperty (key, text);
}
} // namespace

juce::var buildExportDistillBundleParams (const juce::String& outputDir, const juce::String& leakageMode,
                                          const juce::String& bundleId)
{
    auto params = paramsWithSchema();
    setIfNotEmpty (params, "output_dir", outputDir);
    // Case and outer spaces do not matter, so " Raise " gives "raise"; any other text, including
    // an empty one, gives "filter".
    objectOf (params).setProperty ("strict_leakage_mode",
                                   leakageMode.trim().toLowerCase() == "raise" ? "raise" : "filter");
    setIfNotEmpty (params, "bundle_id", bundleId);
    return params;
}

juce::var buildDistillOptInParams (bool optIn, const juce::var& providerAllowlist)
{
    auto params = paramsWithSchema();
    objectOf (params).setProperty ("rsi_frontier_distill_opt_in", optIn);

    // A void or plain value leaves both keys out, so the call then carries the opt-in flag alone.
    // An empty array still counts as a list and is sent.
    if (providerAllowlist.isObject() || providerAllowlist.isArray())
    {
        objectOf (params).setProperty ("rsi_distill_provider_allowlist", providerAllowlist);
        objectOf (params).setProperty ("merge_allowlist", false);
    }

    return params;
}

juce::var buildRollbackCheckpointParams (const juce::String& reason, const juce::String& registryPath)
{
    auto params = paramsWithSchema();
    // This key is always sent, with "manual" for an empty reason, whereas
    // buildRejectProposalParams drops an empty one.
    objectOf (params).setProperty ("reason", reason.isNotEmpty() ? reason : "manual");
    setIfNotEmpty (params, "registry_path", registryPath);
    return params;
}

juce::var buildModelStatusParams (const juce::String& registryPath)
{
    auto params = paramsWithSchema();
    setIfNotEmpty (params, "registry_path", registryPath);
    return params;
}

juce::var buildRollbackPackParams (const juce::String& genreId, const juce::String& targetVersion)
{
    auto params = paramsWithSchema();
    objectOf (params).setProperty ("genre_id", genreId);
    setIfNotEmpty (params, "target_version", targetVersion);
    return params;
}

juce::var buildRejectProposalParams (const juce::String& proposalId, const juce::String& reason)
{
    auto params = paramsWithSchema();
    objectOf (params).setProperty ("proposal_id", proposalId);
    setIfNotEmpty (params, "reason", reason);
    return params;
}

juce::var buildApproveProposalParams (const juce::String& proposalId)
{
    auto params = paramsWithSchema();
    objectOf (params).setProperty ("proposal_id", proposalId);
    return params;
}

juce::var buildListProposalsParams (const juce::String& genreId, const juce::String& status)
{
    auto params = paramsWithSchema();
    setIfNotEmpty (params, "genre_id", genreId);
    setIfNotEmpty (params, "status", status);
    return params;
}

juce::var buildListGenrePacksParams()
{
    auto params = paramsWithSchema();
    objectOf (params).setProperty ("include_abstract", false);
    return params;
}

juce::var buildRepairHighlightedParams (const PreferenceFeedback& feedback, const juce::var& scorePlan,
                                        const juce::String& midiPath, const juce::String& providerId)
{
    constexpr int maxOpinionCharacters = 2000;

    // Names that are blank after trimming are dropped, so the list may come out empty, but its key
    // is still sent.
    auto trimmedNames = [] (const juce::StringArray& names)
    {
        juce::Array<juce::var> list;

        for (auto& n : names)
            if (n.trim().isNotEmpty())
                list.add (n.trim());

        return juce::var (list);
    };

    auto params = paramsWithSchema();
    // Refers to the same object that setIfNotEmpty reaches through params, so both ways of adding
    // keys can be mixed below.
    auto& o = objectOf (params);
    o.setProperty ("genre_id", feedback.genreId.isNotEmpty() ? feedback.genreId : "unknown");
    o.setProperty ("session_id", feedback.sessionId.isNotEmpty() ? feedback.sessionId : "default");

    // Only 1 and -1 are sent as a label; with 0 or any other number the key is absent.
    if (feedback.binaryLabel == 1 || feedback.binaryLabel == -1)
        o.setProperty ("binary_label", feedback.binaryLabel);

    setIfNotEmpty (params, "signal_type", feedback.signalType);
    setIfNotEmpty (params, "plan_hash", feedback.planHash);
    // Trimming comes before the cut, so leading spaces use up none of the 2000 characters.
    o.setProperty ("opinion_markdown", feedback.opinionMarkdown.trim().substring (0, maxOpinionCharacters));
    o.setProperty ("highlighted_sections", trimmedNames (feedback.highlightedSections));

    juce::Array<juce::var> ranges;

    for (const auto& [a, b] : feedback.highlightedBarRanges)
    {
        // Puts the two ends in order and lifts negative bars to 0: (7, 3) becomes [3, 7], (-2, 5)
        // becomes [0, 5] and (-4, -1) becomes [0, 0].
        const auto first = juce::jmax (0, juce::jmin (a, b));
        const auto last = juce::jmax (first, juce::jmax (a, b));
        ranges.add (juce::Array<juce::var> { first, last });
    }

    o.setProperty ("highlighted_bar_ranges", ranges);
    o.setProperty ("highlighted_tracks", trimmedNames (feedback.highlightedTracks));

    if (scorePlan.isObject() || scorePlan.isArray())
        o.setProperty ("score_plan", scorePlan);

    setIfNotEmpty (params, "midi_path", midiPath);
    // The explicit provider wins over the feedback's own tag; when both are empty the key is left
    // out.
    setIfNotEmpty (params, "provider_id", providerId.isNotEmpty() ? providerId : feedback.providerTag);
    return params;
}

std::vector<GenrePackProposal> readGenrePackProposals (const juce::var& value)
{
    std::vector<GenrePackProposal> proposals;

    auto readAll = [&proposals] (const juce::var& list)
    {
        // Call this only after isArray has said yes, because getArray gives null for anything
        // else.
        for (auto& element : *list.getArray())
            proposals.push_back (GenrePackProposal::fromVar (element));
    };

    if (value.isArray())
    {
        readAll (value);
        return proposals;
    }

    auto* object = value.getDynamicObject();

    if (object == nullptr)
        return proposals;

    const auto result = object->getProperty ("result");

    // The wrapped list is tried first, then the bare one, then the object as a single proposal if
    // it has either id key. An object matching none of these gives an empty list.
    if (result.getDynamicObject() != nullptr && result.getProperty ("proposals", {}).isArray())
        readAll (result.getProperty ("proposals", {}));
    else if (object->getProperty ("proposals").isArray())
        readAll (object->getProperty ("proposals"));
    else if (object->hasProperty ("proposal_id") || object->hasProperty ("genre_id"))
        proposals.push_back (GenrePackProposal::fromVar (value));

    return proposals;
}
