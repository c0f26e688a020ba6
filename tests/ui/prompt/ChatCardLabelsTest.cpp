/*
 * Pins the exact texts that chat cards show for diagnostics, token usage, session context, pack
 * proposals and audio audits, and which file names count as analyzable. The functions under test
 * take plain data and return strings or flags, so no component or message loop is needed. Tables
 * cover the edges, such as missing fields, scores out of range and malformed JSON; the context and
 * proposal tests instead fill one object step by step, so their later checks depend on the earlier
 * assignments.
 */
#include "ui/prompt/ChatCardLabels.h"

#include <gtest/gtest.h>

namespace
{
DiagnosticsReport report (bool passed, double reward, int faults, juce::StringArray hints = {})
{
    DiagnosticsReport r;
    r.hardGatePassed = passed;
    r.compositeReward = reward;
    r.repairHints = hints;

    for (int i = 0; i < faults; ++i)
    {
        DiagnosticFault f;
        // Only the first fault names its gate, so a summary that starts with "groove" must have
        // been built from that one.
        f.gateId = i == 0 ? "groove" : "";
        f.message = "fault " + juce::String (i + 1);
        r.faults.push_back (f);
    }

    return r;
}
} // namespace

TEST (ChatCardLabels, TheGateBadgeAndSummaryFollowTheReport)
{
    struct Case
    {
        DiagnosticsReport report;
        const char* badge;
        const char* summary;
    };
    DiagnosticsReport unnamed = report (true, 0.5, 1);
    // Without a gate id the summary is the bare message, with no leading colon.
    unnamed.faults[0].gateId = {};

    // A failed gate outranks the other badges, and faults turn OK into Warn. Scores are held
    // between 0 and 1 before rounding to two places, so 1.7 reads 1.00 and 0.456 reads 0.46; a NaN
    // reads 0.00. Three faults show the first and count the other two.
    const Case cases[] = {
        { report (false, 1.7, 0), "[Gate Fail | Score 1.00]", "" },
        { report (true, -0.2, 0, { "add swing" }), "[Genre OK | Score 0.00]", "add swing" },
        { report (true, 0.456, 3), "[Genre Warn | Score 0.46]", "groove: fault 1 (+2 more)" },
        { unnamed, "[Genre Warn | Score 0.50]", "fault 1" },
        { report (true, std::nan (""), 0), "[Genre OK | Score 0.00]", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.badge);
        EXPECT_EQ (describeDiagnosticsBadge (c.report), c.badge);
        EXPECT_EQ (summariseDiagnostics (c.report), c.summary);
    }
}

TEST (ChatCardLabels, UsageLinesShowTokensAndOnlyARealCost)
{
    struct Case
    {
        int total, in, out;
        double cost;
        bool estimated;
        const char* line;
    };
    // A tilde marks estimated counts. A cost of 0.000004 would print as $0.0000 at four decimals,
    // so it is left out. Without tokens there is no line even when a cost is set, but input tokens
    // alone are enough to show one with a total of 0.
    const Case cases[] = {
        { 1500, 1000, 500, 0.5, true, "~1500 tok (1000 in / 500 out) | $0.5000" },
        { 30, 10, 20, 0.000004, false, "30 tok (10 in / 20 out)" },
        { 0, 0, 0, 3.0, false, "" },
        { 0, 12, 0, 0.0, false, "0 tok (12 in / 0 out)" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.line);
        LlmUsage usage;
        usage.totalTokens = c.total;
        usage.inputTokens = c.in;
        usage.outputTokens = c.out;
        usage.estimatedCostUsd = c.cost;
        usage.estimated = c.estimated;
        EXPECT_EQ (formatUsageLine (usage), c.line);
    }
}

TEST (ChatCardLabels, TheSessionContextLabelNamesWhatGoesWithATurn)
{
    AgentSessionContext empty;
    // A default context is attached but has no details to list, hence the general wording.
    EXPECT_EQ (describeSessionContext (empty), "Context: Attached (Session)");

    AgentSessionContext detached;
    detached.attached = false;
    // The tempo is set to show that a detached context keeps its details out of the label.
    detached.bpm = 120;
    EXPECT_EQ (describeSessionContext (detached), "Context: Detached (click to attach)");

    AgentSessionContext full;
    full.bpm = 120;
    full.referenceBpm = 90;
    full.key = "F minor";
    full.tracks = { "Drums" };
    full.selectedClip = "A clip name of thirty chars!!";
    full.activeBrowserUrl = "https://example.org";
    full.vocalPocket = true;
    // The clip name is cut to its first 16 characters, and the address appears just as "Web", not
    // in full.
    EXPECT_EQ (describeSessionContext (full),
               "Context: 120 BPM (was 90) | F minor | 1 track | Clip: A clip name of t | Web | Vocal Pocket");

    full.referenceBpm = 120;   // unchanged tempo says nothing of its past
    full.tracks.add ("Bass");
    full.selectedClip = {};
    full.activeBrowserUrl = {};
    full.vocalPocket = false;
    EXPECT_EQ (describeSessionContext (full), "Context: 120 BPM | F minor | 2 tracks");
}

TEST (ChatCardLabels, ProposalTextsNameVersionsEvidenceAndScores)
{
    GenrePackProposal p;
    p.proposedVersion = "3";
    // An empty status is shown as pending and also counts as pending. With no genre id the title
    // says "unknown", with no base version it gives the new version alone, and with no sessions
    // the evidence leaves them out.
    p.status = {};
    p.signalCount = 1;
    EXPECT_EQ (formatProposalTitle (p), "GenrePack Proposal: unknown (v3)");
    EXPECT_EQ (formatProposalEvidence (p), "1 signal | Status: pending");
    EXPECT_TRUE (isProposalPending (p));
    // Without hasScores there is no line at all, rather than one full of zeros.
    EXPECT_EQ (formatParetoLine (p), "");

    p.genreId = "lofi";
    p.baseVersion = "2";
    p.status = "rolled_back";
    p.signalCount = 4;
    p.sessionCount = 1;
    p.hasScores = true;
    p.genreAdherence = 0.876;
    p.producerKeepRate = 0.5;
    p.diversityEntropy = 1.0;
    p.dominates = true;
    EXPECT_EQ (formatProposalTitle (p), "GenrePack Proposal: lofi (2 -> 3)");
    EXPECT_EQ (formatProposalEvidence (p), "4 signals across 1 session | Status: rolled_back");
    EXPECT_FALSE (isProposalPending (p));
    EXPECT_EQ (formatParetoLine (p), "Pareto: Adherence 0.88 | Keep 0.50 | Diversity 1.00 | Dominates | 0-Reg");

    GenrePackFieldChange change;
    change.path = "swing";
    // With no values before or after, the path stands alone. Once a ready-made line is set, it
    // replaces the text built from path and values.
    EXPECT_EQ (formatProposalChange (change), "swing");
    change.before = "0.1";
    change.after = "0.2";
    EXPECT_EQ (formatProposalChange (change), "swing: 0.1 -> 0.2");
    change.line = "raise swing";
    EXPECT_EQ (formatProposalChange (change), "raise swing");
}

TEST (ChatCardLabels, TheAudioAuditLineReadsWhatTheAuditHolds)
{
    struct Case
    {
        const char* json;
        const char* line;
    };
    // The match score is preferred, and the mix score appears only where there is none. A missing
    // verdict drops the Pass or Warn part, and zero corrections are not mentioned. A count of 1e12
    // is capped at 1000000000, which fits a 32-bit int. Blank text, bad JSON and a JSON array give
    // an empty line.
    const Case cases[] = {
        { R"({"passed": true, "genre_match_score": 0.876, "mix_audit_score": 0.5, "issue_count": 2, "correction_count": 0})",
          "Audio Audit: Pass | Match 0.88 | Issues 2" },
        { R"({"mix_audit_score": 0.5, "correction_count": 3})", "Audio Audit | Mix 0.50 | Fixed 3" },
        { R"({"passed": false, "issue_count": 1e12})", "Audio Audit: Warn | Issues 1000000000" },
        { "  ", "" },
        { "not json", "" },
        { "[1, 2]", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.json);
        EXPECT_EQ (formatAudioAuditLine (c.json), c.line);
    }
}

TEST (ChatCardLabels, AnalyzableFilesGoByTheExtensionOfTheirOwnName)
{
    struct Case
    {
        const char* path;
        bool analyzable;
    };
    // Case does not matter, and both slash and backslash end a folder name. In "/music.old/take"
    // the dot belongs to the folder, so the file has no extension and is refused.
    const Case cases[] = {
        { "/music/Song.WAV", true },   { "/music/take.mid", true },     { "C:\\refs\\a.Flac", true },
        { "/music.old/take", false },  { "C:\\music.old\\take", false }, { "/notes/readme.txt", false },
        { "", false },                 { "/music/loop.aif", true },      { "/music/tune.midi", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        EXPECT_EQ (isAnalyzableFileName (c.path), c.analyzable);
    }
}
