#pragma once

#include "backend/AgentSessionContext.h"
#include "backend/DiagnosticsReport.h"
#include "backend/GenrePackProposal.h"
#include "backend/LlmUsage.h"

#include <juce_core/juce_core.h>

/** The short texts chat cards show under their body, built once when a record arrives. Pure. */

/** "[Gate Fail | Score 0.42]", "[Genre OK | Score ...]" or "[Genre Warn | Score ...]", the score clamped to 0..1. */
juce::String describeDiagnosticsBadge (const DiagnosticsReport& report);

/** The first fault (its gate id first) and how many more there are; without faults the first hint. */
juce::String summariseDiagnostics (const DiagnosticsReport& report);

/** Pending, proposed or no status at all. */
bool isProposalPending (const GenrePackProposal& proposal);
juce::String formatProposalTitle (const GenrePackProposal& proposal);
juce::String formatProposalEvidence (const GenrePackProposal& proposal);
/** Empty without Pareto scores. */
juce::String formatParetoLine (const GenrePackProposal& proposal);
/** One line of the proposal's diff box, for a structured change. */
juce::String formatProposalChange (const GenrePackFieldChange& change);

/** "~1500 tok (1000 in / 500 out) | $0.5000"; empty when no tokens were counted. */
juce::String formatUsageLine (const LlmUsage& usage);

/** The label of the session-context button; the reference tempo is the tempo before the user changed it. */
juce::String describeSessionContext (const AgentSessionContext& context);

/** "Audio Audit: Pass | Match 0.88 | Issues 2" from the audit JSON; empty when it is not an object. */
juce::String formatAudioAuditLine (const juce::String& auditJson);

/** Whether a dropped or chosen file can go to the reference analysis, by its extension in any case. */
bool isAnalyzableFileName (const juce::String& path);
