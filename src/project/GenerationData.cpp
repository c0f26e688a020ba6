/*
 * Reads and writes the song's generation properties in the project tree. The setters for the
 * request and for the file paths share one helper, which gives the change an undo step or none and
 * does nothing when the GENERATION node is absent. The tempo setter instead creates the node when
 * needed and stays out of the undo history. A stored tempo is returned only after a range check,
 * which is wider than the range the tempo setter clamps to.
 */
#include "project/GenerationData.h"

#include "project/ProjectState.h"

#include "project/Identifiers.h"
#include "util/ThreadChecks.h"

#include <cmath>
#include <initializer_list>
#include <utility>

namespace Project
{
namespace
{
// Writes the "GENERATION" node's properties as the named step, or with no step when stepName is null.
void setGenerationProperties (ProjectState& project, const char* stepName,
                              std::initializer_list<std::pair<juce::Identifier, juce::var>> values)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto generation = project.tree.getChildWithName (IDs::GENERATION);

    if (! generation.isValid())
        return;

    auto* um = stepName != nullptr ? &project.undoManager : nullptr;

    // Opened once before the loop, so one undo takes back all the values together.
    if (stepName != nullptr)
        project.undoManager.beginNewTransaction (stepName);

    for (const auto& [property, value] : values)
        generation.setProperty (property, value, um);
}
} // namespace

void GenerationData::setGenerationData (const juce::String& prompt, int bpm, const juce::String& key,
                                        const juce::String& genre, bool undoable)
{
    setGenerationProperties (project, undoable ? "Update Generation Data" : nullptr,
                             { { IDs::prompt, prompt }, { IDs::bpm, bpm }, { IDs::key, key }, { IDs::genre, genre } });
}

void GenerationData::setGeneratedFiles (const juce::String& midiPath, const juce::String& audioPath, bool undoable)
{
    setGenerationProperties (project, undoable ? "Update Generated Files" : nullptr,
                             { { IDs::midiPath, midiPath }, { IDs::audioPath, audioPath } });
}

void GenerationData::setGenerationBpm (double bpm)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Must come before the clamp: a tempo of 0 would otherwise become 30 instead of 120, and NaN
    // would pass through jlimit unchanged.
    if (! std::isfinite (bpm) || bpm <= 0.0)
        bpm = 120.0;

    bpm = juce::jlimit (30.0, 300.0, bpm);

    auto generation = project.tree.getOrCreateChildWithName (IDs::GENERATION, nullptr);

    generation.setProperty (IDs::bpm, bpm, nullptr);
}

double GenerationData::getBpm (double fallback) const
{
    if (!std::isfinite (fallback) || fallback <= 0.0)
        fallback = 120.0;

    fallback = juce::jlimit (30.0, 300.0, fallback);

    return hasStoredBpm() ? (double) project.tree.getChildWithName (IDs::GENERATION).getProperty (IDs::bpm)
                          : fallback;
}

bool GenerationData::hasStoredBpm() const
{
    const auto generation = project.tree.getChildWithName (IDs::GENERATION);

    if (! generation.isValid() || ! generation.hasProperty (IDs::bpm))
        return false;

    const double bpm = generation.getProperty (IDs::bpm);
    // setGenerationData stores its tempo unclamped, so a stored 25 is accepted here and returned
    // as 25, while 20 gives way to the fallback.
    return std::isfinite (bpm) && bpm > 20.0 && bpm <= 320.0;
}
} // namespace Project
