/*
 * Keeps the chosen generation length in the GENERATION child of the project tree and brings it
 * back into the prompt panel. On the way back a stored preset id decides alone, and the bar count
 * is read only from a tree without one. Neither direction does anything while there is no prompt
 * panel.
 */
#include "main/generation/GenerationArea.h"

#include "project/Identifiers.h"
#include "ui/prompt/PromptPanel.h"

#include <cmath>

// The generation length the project keeps.

namespace
{
namespace IDs = Project::IDs;
} // namespace

void GenerationArea::storeDurationPresetInProject()
{
    if (panels.prompt == nullptr)
        return;

    auto root = appState.getProjectState().getTree();
    auto generationNode = root.getChildWithName (IDs::GENERATION);

    if (! generationNode.isValid())
    {
        generationNode = juce::ValueTree (IDs::GENERATION);
        root.appendChild (generationNode, nullptr);
    }

    generationNode.setProperty (IDs::durationPreset, panels.prompt->getDurationBox().getSelectedId(), nullptr);
    generationNode.setProperty (IDs::bars, appState.getBars(), nullptr);
    generationNode.setProperty (IDs::durationSeconds, panels.prompt->getDurationSeconds(), nullptr);
}

void GenerationArea::restoreDurationPresetFromProject()
{
    const auto generationNode = appState.getProjectState().getTree().getChildWithName (IDs::GENERATION);

    if (panels.prompt == nullptr || ! generationNode.isValid())
        return;

    // A preset property ends the restore even when it is 0 or less: nothing is selected then, and
    // the bars are not consulted.
    if (generationNode.hasProperty (IDs::durationPreset))
    {
        if (const int preset = generationNode.getProperty (IDs::durationPreset); preset > 0)
            panels.prompt->selectDurationPreset (preset);

        return;
    }

    if (! generationNode.hasProperty (IDs::bars))
        return;

    const auto stored = generationNode.getProperty (IDs::bars);
    const bool readable = stored.isInt() || stored.isInt64() || stored.isDouble()
                          || (stored.isString() && stored.toString().trim().containsOnly ("0123456789.-+")
                              && stored.toString().trim().isNotEmpty());
    // Text counts as a number only when made of digits, dots and signs: "300" ends as 256, "2" as
    // 4, and "abc" falls back to 8.
    const auto value = readable ? (double) stored : 8.0;
    const int bars = std::isfinite (value) ? (int) juce::jlimit (4.0, 256.0, value) : 8;
    appState.setBars (bars);

    // Other lengths, such as 12, reach the app state without a preset being selected.
    if (bars == 8 || bars == 16 || bars == 32 || bars == 64)
        panels.prompt->selectDurationPreset (bars);
}
