#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** One fault the backend's verifier found in an arrangement. */
struct DiagnosticFault
{
    juce::String gateId;
    juce::String severity { "error" };
    juce::String message;
    juce::Array<int> barIndices;
    juce::String trackRole;
    juce::String metricName;
    juce::String suggestedRepairTool;
    juce::var repairParams;   // kept only when an object

    static DiagnosticFault fromVar (const juce::var& value);
    juce::var toVar() const;
};

/** The verifier's report on one arrangement. */
struct DiagnosticsReport
{
    juce::String schemaVersion { "orvane_diag_v1" };
    juce::String genreId;
    bool genrePackResolved = true;
    bool hardGatePassed = true;
    double compositeReward = 0.0;
    std::vector<DiagnosticFault> faults;
    juce::StringArray repairHints;
    juce::String planId;
    juce::String verifierVersion { "1.0.0" };

    /** The one-line instruction the repair flows send back as a prompt. */
    juce::String makeRepairPrompt() const;
};

/** Never fails: a value that is not an object gives the default report. */
DiagnosticsReport parseDiagnosticsReport (const juce::var& value);
juce::var writeDiagnosticsReport (const DiagnosticsReport& report);
