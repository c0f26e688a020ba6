/*
 * Writes the prompt panel's chosen length into the project's generation node and reads it back.
 * Storing puts the preset id, the bar count and the seconds side by side; restoring goes by the
 * preset id and turns to the bar count only when no id was stored.
 */
#include "main/MainComponent.h"

#include "engine/AudioEngine.h"
#include "project/Identifiers.h"

// The generation length the project keeps.

namespace
{
namespace IDs = Project::IDs;
} // namespace

void MainComponent::storeDurationPresetInProject()
{
    if (promptPanel == nullptr)
        return;

    auto root = appState.getProjectState().getTree();
    auto generationNode = root.getChildWithName (IDs::GENERATION);

    // The first store creates the node. Passing a null undo manager here and below keeps these
    // writes out of the undo history.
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
        // An id of 0 or less selects nothing, and the bar count is still not consulted, since the
        // property itself is present.
        if (const int preset = generationNode.getProperty (IDs::durationPreset); preset > 0)
            promptPanel->selectDurationPreset (preset);

        return;
    }

    if (! generationNode.hasProperty (IDs::bars))
        return;

    // Accepts numbers and numeric text, and falls back to 8 bars for anything else: "12" gives 12,
    // 300 is limited to 256, and "abc" gives 8.
    const auto stored = generationNode.getProperty (IDs::bars);
    const bool readable = stored.isInt() || stored.isInt64() || stored.isDouble()
                          || (stored.isString() && stored.toString().trim().containsOnly ("0123456789.-+")
                              && stored.toString().trim().isNotEmpty());
    const auto value = readable ? (double) stored : 8.0;
    const int bars = std::isfinite (value) ? (int) juce::jlimit (4.0, 256.0, value) : 8;
    appState.setBars (bars);

    // Only these four counts double as preset ids; 12 bars reach the app state without a preset
    // being selected here.
    if (bars == 8 || bars == 16 || bars == 32 || bars == 64)
        promptPanel->selectDurationPreset (bars);
}
