#pragma once

#include "backend/ArrangementSection.h"
#include "backend/DiagnosticsReport.h"

#include <juce_core/juce_core.h>

#include <vector>

/** What "/complete", "/regenerate_complete" or a finished task poll reports. */
struct GenerationResult
{
    juce::String taskId;
    juce::String requestId;
    bool success = false;
    juce::String midiPath;
    juce::String audioPath;
    juce::String renderReportPath;
    juce::String rendererPath;
    juce::String pipelineStages;    // JSON text
    juce::String trackPrograms;     // JSON text
    juce::StringArray stemPaths;
    juce::String mpcPath;
    int bpm = 0;
    juce::String key;
    juce::String genre;
    juce::String orchestralStagePreset;
    juce::String orchestralStagePresetResolved;
    juce::StringArray sectionNames;
    std::vector<ArrangementSection> sections;
    bool isRegeneration = false;
    int regeneratedStartBar = -1;   // 1-based, inclusive; -1 when not given
    int regeneratedEndBar = -1;
    juce::StringArray regeneratedTracks;
    int changedNoteCount = 0;
    float duration = 0.0f;
    int samplesGenerated = 0;
    juce::var instrumentsUsed;      // an array or void
    juce::var instrumentPatches;    // an array or void
    bool hasVerifierDiagnostic = false;
    DiagnosticsReport verifierDiagnostic;
    juce::String verifierDiagnosticJson;
    juce::String audioAudit;        // JSON text
    juce::String synthMacros;       // JSON text
    juce::String motifDiagnostics;  // JSON text
    juce::String takes;             // JSON text {"tracks": {track: [takes]}}
    int errorCode = 0;
    juce::String errorMessage;
};

/** Resets the result to its defaults and fills what the text holds. Never fails: text that
    is not a JSON object leaves the defaults (success false). */
void parseGenerationResult (const juce::String& text, GenerationResult& result);
