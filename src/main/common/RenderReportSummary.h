#pragma once

#include "backend/GenerationResult.h"

#include <juce_core/juce_core.h>

/** The render report the backend writes beside each generation ("<base>_render_report.json"),
    and the short text that tells the user which renderer, programs, stages and analysis a result
    had. Every line these append ends with a line feed. Nothing here fails: a missing or damaged
    report leaves the text built from the result alone. */
namespace RenderReport
{
/** The report beside an existing file; none for a folder or a missing file. */
juce::File fileBeside (const juce::String& path);

/** The result's own report path, else the one beside its audio, else beside its MIDI; none
    when none of them exists. */
juce::File findFile (const GenerationResult& result);

juce::String buildSummary (const GenerationResult& result);

/** "Programs: name=a, b, c [quality]; ..." for up to six tracks; true when the line was added. */
bool appendPrograms (juce::String& text, const juce::var& tracks);
juce::String joinFirstThreeValues (const juce::var& values);
/** "Stages: ..." and the mastering profile, reverb send and gain floor lines; true when any was added. */
bool appendStages (juce::String& text, const juce::var& stages);
void appendAudioAnalysisLine (juce::String& text, const juce::var& report);

/** The file name without extension for a path, else the trimmed text. */
juce::String displayNameFromPathText (const juce::String& text);
/** What follows the prefix on the first line that starts with it (case-insensitive), trimmed. */
juce::String findSummaryLineValue (const juce::String& summary, const juce::String& prefix);
/** The first line that is not one of the detail lines (programs, stages, profile, gain, reverb). */
juce::String firstSummaryHeadline (const juce::String& summary);
} // namespace RenderReport
