/*
 * Turns records from the backend into one-line labels, reading nothing but its arguments. Most
 * labels grow from left to right: a fixed or required part comes first, then each optional part is
 * appended only when its field carries something. A record with nothing to show mostly gives an
 * empty string, while the badge, proposal and session labels fall back to fixed words. Numbers
 * that arrive from outside are made finite and bounded before they are shown.
 */
#include "ui/prompt/ChatCardLabels.h"

#include "util/Json.h"

#include <cmath>

namespace
{
/** A count from outside, kept in int's range whatever number was sent. */
int countOf (const juce::var& value)
{
    // The clamp comes before the cast because converting a double outside int's range is
    // undefined; 5e12 becomes 1000000000, and NaN or infinity becomes 0.
    const auto d = (double) value;
    return std::isfinite (d) ? (int) juce::jlimit (-1.0e9, 1.0e9, d) : 0;
}

juce::String twoDecimals (double value) { return juce::String (value, 2); }

juce::String counted (int n, const char* word) { return juce::String (n) + " " + word + (n == 1 ? "" : "s"); }
} // namespace

juce::String describeDiagnosticsBadge (const DiagnosticsReport& report)
{
    // A reward that is not finite counts as 0 before the clamp, so 1.7 reads "1.00" and NaN reads
    // "0.00".
    const auto score = twoDecimals (juce::jlimit (0.0, 1.0, std::isfinite (report.compositeReward) ? report.compositeReward : 0.0));

    // A failed gate outranks the faults: the badge says so whether or not the report lists one.
    if (! report.hardGatePassed)
        return "[Gate Fail | Score " + score + "]";

    return (report.faults.empty() ? "[Genre OK | Score " : "[Genre Warn | Score ") + score + "]";
}

juce::String summariseDiagnostics (const DiagnosticsReport& report)
{
    if (report.faults.empty())
        return report.repairHints.isEmpty() ? juce::String() : report.repairHints[0];

    const auto& first = report.faults.front();
    auto text = first.gateId.isNotEmpty() ? first.gateId + ": " + first.message : first.message;

    // Three faults give the first one's text and " (+2 more)"; a single fault gets no suffix.
    if (const int more = (int) report.faults.size() - 1; more >= 1)
        text << " (+" << more << " more)";

    return text;
}

bool isProposalPending (const GenrePackProposal& proposal)
{
    // The comparison is exact, so a status in another case, such as "Pending", does not count as
    // pending.
    return proposal.status == "pending" || proposal.status == "proposed" || proposal.status.isEmpty();
}

juce::String formatProposalTitle (const GenrePackProposal& proposal)
{
    auto title = "GenrePack Proposal: " + (proposal.genreId.isNotEmpty() ? proposal.genreId : juce::String ("unknown"));

    // The arrow needs both versions; a base version without a proposed one is left out of the
    // title.
    if (proposal.baseVersion.isNotEmpty() && proposal.proposedVersion.isNotEmpty())
        title << " (" << proposal.baseVersion << " -> " << proposal.proposedVersion << ")";
    else if (proposal.proposedVersion.isNotEmpty())
        title << " (v" << proposal.proposedVersion << ")";

    return title;
}

juce::String formatProposalEvidence (const GenrePackProposal& proposal)
{
    auto text = counted (proposal.signalCount, "signal");

    if (proposal.sessionCount > 0)
        text << " across " << counted (proposal.sessionCount, "session");

    return text + " | Status: " + (proposal.status.isNotEmpty() ? proposal.status : juce::String ("pending"));
}

juce::String formatParetoLine (const GenrePackProposal& proposal)
{
    if (! proposal.hasScores)
        return {};

    auto line = "Pareto: Adherence " + twoDecimals (proposal.genreAdherence) + " | Keep "
                + twoDecimals (proposal.producerKeepRate) + " | Diversity " + twoDecimals (proposal.diversityEntropy);

    if (proposal.dominates)
        line << " | Dominates";

    if (proposal.zeroRegression)
        line << " | 0-Reg";

    return line;
}

juce::String formatProposalChange (const GenrePackFieldChange& change)
{
    if (change.line.isNotEmpty())
        return change.line;

    if (change.before.isEmpty() && change.after.isEmpty())
        return change.path;

    // An empty side is kept, so a value added at path "a" reads "a:  -> 5".
    return (change.path.isNotEmpty() ? change.path + ": " : juce::String()) + change.before + " -> " + change.after;
}

juce::String formatUsageLine (const LlmUsage& usage)
{
    // One positive count is enough for a line. The total is shown as it was reported, not summed
    // from input and output.
    if (usage.totalTokens <= 0 && usage.inputTokens <= 0 && usage.outputTokens <= 0)
        return {};

    juce::String line (usage.estimated ? "~" : "");
    line << usage.totalTokens << " tok (" << usage.inputTokens << " in / " << usage.outputTokens << " out)";

    if (usage.estimatedCostUsd > 0.00001)
        line << " | $" << juce::String (usage.estimatedCostUsd, 4);

    return line;
}

juce::String describeSessionContext (const AgentSessionContext& context)
{
    if (! context.attached)
        return "Context: Detached (click to attach)";

    juce::StringArray parts;

    if (context.bpm > 0)
    {
        auto tempo = juce::String (context.bpm) + " BPM";

        // A reference tempo below 40 counts as none, and an equal one adds nothing: 128 against
        // 120 reads "128 BPM (was 120)", 128 against 0 just "128 BPM".
        if (context.referenceBpm >= 40 && context.referenceBpm != context.bpm)
            tempo << " (was " << context.referenceBpm << ")";

        parts.add (tempo);
    }

    if (context.key.isNotEmpty())
        parts.add (context.key);

    if (! context.tracks.isEmpty())
        parts.add (counted (context.tracks.size(), "track"));

    if (context.selectedClip.isNotEmpty())
        parts.add ("Clip: " + context.selectedClip.substring (0, 16));

    if (context.activeBrowserUrl.isNotEmpty())
        parts.add ("Web");

    if (context.vocalPocket)
        parts.add ("Vocal Pocket");

    return parts.isEmpty() ? juce::String ("Context: Attached (Session)") : "Context: " + parts.joinIntoString (" | ");
}

juce::String formatAudioAuditLine (const juce::String& auditJson)
{
    const auto text = auditJson.trim();

    if (text.isEmpty())
        return {};

    const auto audit = util::parseJson (text);
    const auto* object = audit.getDynamicObject();

    if (object == nullptr)
        return {};

    juce::StringArray parts;

    // A missing verdict is kept apart from a false one, so an audit without "passed" is not
    // labelled as a warning.
    if (object->hasProperty ("passed"))
        parts.add ((bool) object->getProperty ("passed") ? "Audio Audit: Pass" : "Audio Audit: Warn");
    else
        parts.add ("Audio Audit");

    // The lambda holds a bare pointer into the parsed JSON, so it is valid only while `audit` is
    // in scope.
    const auto number = [object] (const char* key) { return (double) object->getProperty (key); };

    // Only one score is shown; the genre match wins when both are present.
    if (object->hasProperty ("genre_match_score"))
        parts.add ("Match " + twoDecimals (number ("genre_match_score")));
    else if (object->hasProperty ("mix_audit_score"))
        parts.add ("Mix " + twoDecimals (number ("mix_audit_score")));

    if (object->hasProperty ("issue_count"))
        parts.add ("Issues " + juce::String (countOf (object->getProperty ("issue_count"))));

    // A missing count reads as 0 and adds no part.
    if (const int fixed = countOf (object->getProperty ("correction_count")); fixed > 0)
        parts.add ("Fixed " + juce::String (fixed));

    return parts.joinIntoString (" | ");
}

bool isAnalyzableFileName (const juce::String& path)
{
    // The extension counts only when its dot lies in the last name of the path, whichever
    // separator a peer used.
    const int dot = path.lastIndexOfChar ('.');
    // In "dir.v2/song" the dot at 3 lies before the separator at 6, so the name has no extension
    // and is refused.
    const int separator = juce::jmax (path.lastIndexOfChar ('\\'), path.lastIndexOfChar ('/'));

    if (dot < 0 || dot < separator)
        return false;

    static const juce::StringArray extensions { ".wav", ".mp3", ".flac", ".aiff", ".aif", ".ogg", ".m4a", ".mid", ".midi" };
    // The substring keeps its dot, as the list does: "Take.WAV" is looked up as ".wav".
    return extensions.contains (path.substring (dot).toLowerCase());
}
