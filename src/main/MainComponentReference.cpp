#include "main/MainComponent.h"

#include "engine/AudioEngine.h"
#include "main/generation/ReferenceAnalysis.h"
#include "project/Identifiers.h"

// Applying a reference analysis, and the generation length the project keeps.

namespace
{
namespace IDs = Project::IDs;
} // namespace

void MainComponent::applyAnalysisResult (const AnalysisResult& analysis)
{
    if (analysis.bpm > 0.0f && analysis.bpmConfidence >= 0.5f)
    {
        // Halves round up, as the analysis texts show them.
        const int bpm = juce::jlimit (40, 240, (int) juce::jmin (1.0e6, (double) analysis.bpm + 0.5));
        appState.setBpm (bpm);
        applyTempo (bpm, false);
    }

    if (analysis.key.isNotEmpty() && analysis.keyConfidence >= 0.5f)
        appState.setKey (analysis.mode.isNotEmpty() ? analysis.key + " " + analysis.mode : analysis.key);

    if (analysis.estimatedGenre.isNotEmpty() && analysis.genreConfidence >= 0.6f && genreSelector != nullptr)
        genreSelector->selectGenre (analysis.estimatedGenre.toLowerCase().replace (" ", "_"));

    if (promptPanel != nullptr)
    {
        if (analysis.promptHints.isNotEmpty())
            promptPanel->appendToComposer (analysis.promptHints);

        promptPanel->postReferenceAnalysisCard (buildReferenceSummary (analysis), analysis.promptHints);
    }

    auto root = appState.getProjectState().getTree();
    auto last = root.getChildWithName (IDs::LastAnalysis);

    if (! last.isValid())
    {
        last = juce::ValueTree (IDs::LastAnalysis);
        root.appendChild (last, nullptr);
    }

    last.setProperty (IDs::bpm, (double) analysis.bpm, nullptr);
    last.setProperty (IDs::bpmConfidence, (double) analysis.bpmConfidence, nullptr);
    last.setProperty (IDs::key, analysis.key, nullptr);
    last.setProperty (IDs::mode, analysis.mode, nullptr);
    last.setProperty (IDs::keyConfidence, (double) analysis.keyConfidence, nullptr);
    last.setProperty (IDs::estimatedGenre, analysis.estimatedGenre, nullptr);
    last.setProperty (IDs::genreConfidence, (double) analysis.genreConfidence, nullptr);
    last.setProperty (IDs::promptHints, analysis.promptHints, nullptr);

    statusText = "Analysis applied";
    repaint();
}

void MainComponent::storeDurationPresetInProject()
{
    if (promptPanel == nullptr)
        return;

    auto root = appState.getProjectState().getTree();
    auto generationNode = root.getChildWithName (IDs::GENERATION);

    if (! generationNode.isValid())
    {
        generationNode = juce::ValueTree (IDs::GENERATION);
        root.appendChild (generationNode, nullptr);
    }

    generationNode.setProperty (IDs::durationPreset, promptPanel->getDurationBox().getSelectedId(), nullptr);
    generationNode.setProperty (IDs::bars, appState.getBars(), nullptr);
    generationNode.setProperty (IDs::durationSeconds, promptPanel->getDurationSeconds(), nullptr);
}

void MainComponent::restoreDurationPresetFromProject()
{
    const auto generationNode = appState.getProjectState().getTree().getChildWithName (IDs::GENERATION);

    if (promptPanel == nullptr || ! generationNode.isValid())
        return;

    if (generationNode.hasProperty (IDs::durationPreset))
    {
        if (const int preset = generationNode.getProperty (IDs::durationPreset); preset > 0)
            promptPanel->selectDurationPreset (preset);

        return;
    }

    if (! generationNode.hasProperty (IDs::bars))
        return;

    const auto stored = generationNode.getProperty (IDs::bars);
    const bool readable = stored.isInt() || stored.isInt64() || stored.isDouble()
                          || (stored.isString() && stored.toString().trim().containsOnly ("0123456789.-+")
                              && stored.toString().trim().isNotEmpty());
    const auto value = readable ? (double) stored : 8.0;
    const int bars = std::isfinite (value) ? (int) juce::jlimit (4.0, 256.0, value) : 8;
    appState.setBars (bars);

    if (bars == 8 || bars == 16 || bars == 32 || bars == 64)
        promptPanel->selectDurationPreset (bars);
}
