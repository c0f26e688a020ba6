#include "project/GenerationData.h"

#include "project/ProjectState.h"

#include "project/Identifiers.h"
#include "util/ThreadChecks.h"

namespace Project
{
void GenerationData::setGenerationData (const juce::String& prompt, int bpm, const juce::String& key,
                                      const juce::String& genre, bool undoable)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto generation = project.tree.getChildWithName (IDs::GENERATION);

    if (! generation.isValid())
        return;

    auto* um = undoable ? &project.undoManager : nullptr;

    if (undoable)
        project.undoManager.beginNewTransaction ("Update Generation Data");

    generation.setProperty (IDs::prompt, prompt, um);
    generation.setProperty (IDs::bpm, bpm, um);
    generation.setProperty (IDs::key, key, um);
    generation.setProperty (IDs::genre, genre, um);
}

void GenerationData::setGeneratedFiles (const juce::String& midiPath, const juce::String& audioPath, bool undoable)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto generation = project.tree.getChildWithName (IDs::GENERATION);

    if (! generation.isValid())
        return;

    auto* um = undoable ? &project.undoManager : nullptr;

    if (undoable)
        project.undoManager.beginNewTransaction ("Update Generated Files");

    generation.setProperty (IDs::midiPath, midiPath, um);
    generation.setProperty (IDs::audioPath, audioPath, um);
}

void GenerationData::setGenerationBpm (double bpm)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (! std::isfinite (bpm) || bpm <= 0.0)
        bpm = 120.0;

    bpm = juce::jlimit (30.0, 300.0, bpm);

    auto generation = project.tree.getOrCreateChildWithName (IDs::GENERATION, nullptr);

    generation.setProperty (IDs::bpm, bpm, nullptr);
}
} // namespace Project
