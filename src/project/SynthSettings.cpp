/*
 * Reads and writes the synth properties on a track's node, which is the only place they are kept.
 * The setters check their arguments, fetch the track and open the undo step just before the first
 * property change, so a refused call starts no named step here. The getters and the resets look
 * for an existing track only, so reading or clearing a value does not go through getOrCreateTrack.
 * Macro numbers become properties through synthMacroIds().
 */
#include "project/SynthSettings.h"

#include "project/ProjectState.h"

#include "project/Identifiers.h"
#include "project/ProjectTree.h"
#include "project/SynthMacros.h"
#include "util/ThreadChecks.h"

#include <algorithm>

namespace Project
{
namespace
{
bool isDefaultSynthProperty (const juce::Identifier& property)
{
    // The property comes from the caller, so this lookup keeps the setter from writing an
    // unrelated property of the track.
    const auto& ids = defaultSynthIds();
    return std::find (ids.begin(), ids.end(), property) != ids.end();
}

bool isValidMacro (int macro)
{
    // Must hold before synthMacroIds() is indexed, as the array's [] does no range check of its
    // own.
    return macro >= 0 && macro < numSynthMacros;
}
} // namespace

void SynthSettings::setDefaultSynthParameter (int trackIndex, const juce::Identifier& property, const juce::var& value,
                                             bool newStep)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (trackIndex < 0 || ! isDefaultSynthProperty (property))
        return;

    if ((value.isDouble() || value.isInt()) && ! std::isfinite ((double) value))
        return;

    auto track = project.getTracks().getOrCreateTrack (trackIndex);

    if (! track.isValid() || isAudioTrack (track))
        return;

    // An unchanged value returns before the transaction call, so it does not cut the open undo
    // step in two.
    if (track.hasProperty (property) && track.getProperty (property) == value)
        return;

    if (newStep)
        project.undoManager.beginNewTransaction ("Set Default Synth Parameter");
    track.setProperty (property, value, &project.undoManager);
}

void SynthSettings::setSynthDeepParams (int trackIndex, const juce::String& json, bool useUndo, bool newStep)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (trackIndex < 0)
        return;

    // With a null undo manager the tree is changed but nothing is recorded.
    auto* um = useUndo ? &project.undoManager : nullptr;
    const auto trimmed = json.trim();

    // Text left after trimming is stored; blank text falls through to the second half, which
    // removes the property.
    if (trimmed.isNotEmpty())
    {
        auto track = project.getTracks().getOrCreateTrack (trackIndex);

        if (! track.isValid() || isAudioTrack (track))
            return;

        // The text is stored trimmed, so the trimmed input is what must be compared: " {} " equals
        // a stored "{}".
        if (track.hasProperty (IDs::synthDeepParamsJson)
            && track.getProperty (IDs::synthDeepParamsJson).toString() == trimmed)
            return;

        if (useUndo && newStep)
            project.undoManager.beginNewTransaction ("Set Synth Deep Params");

        track.setProperty (IDs::synthDeepParamsJson, trimmed, um);
        return;
    }

    auto track = project.getTracks().getExistingMidiTrack (trackIndex);

    if (! track.isValid() || ! track.hasProperty (IDs::synthDeepParamsJson))
        return;

    if (useUndo && newStep)
        project.undoManager.beginNewTransaction ("Reset Synth Deep Params");

    track.removeProperty (IDs::synthDeepParamsJson, um);
}

juce::String SynthSettings::getSynthDeepParamsJson (int trackIndex) const
{
    // An invalid ValueTree gives a void property, so a missing track or property ends up as an
    // empty string.
    return project.getTracks()
        .getExistingMidiTrack (trackIndex)
        .getProperty (IDs::synthDeepParamsJson)
        .toString();
}

void SynthSettings::setSynthMacro (int trackIndex, int macro, float value, bool useUndo, bool newStep)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (trackIndex < 0 || ! isValidMacro (macro))
        return;

    auto track = project.getTracks().getOrCreateTrack (trackIndex);

    if (! track.isValid() || isAudioTrack (track))
        return;

    // 1.3 is stored as 1.0. A NaN would pass through the clamp, so input that is not finite
    // becomes the midpoint 0.5.
    const double stored = std::isfinite (value) ? (double) juce::jlimit (0.0f, 1.0f, value) : 0.5;
    auto* um = useUndo ? &project.undoManager : nullptr;

    if (useUndo && newStep)
        project.undoManager.beginNewTransaction ("Set Synth Macro");

    track.setProperty (synthMacroIds()[(size_t) macro], stored, um);

    // A source that is already recorded stays; only a blank one becomes "user".
    if (track.getProperty (IDs::synthMacroSource).toString().trim().isEmpty())
        track.setProperty (IDs::synthMacroSource, "user", um);
}

float SynthSettings::getSynthMacro (int trackIndex, int macro, float fallback) const
{
    if (! isValidMacro (macro))
        return fallback;

    auto track = project.getTracks().getExistingMidiTrack (trackIndex);
    const auto& property = synthMacroIds()[(size_t) macro];

    if (! track.isValid() || ! track.hasProperty (property))
        return fallback;

    // Checked and clamped again on reading, as the tree may hold a value that setSynthMacro did
    // not write.
    const auto value = (double) track.getProperty (property);

    if (! std::isfinite (value))
        return fallback;

    return (float) juce::jlimit (0.0, 1.0, value);
}

bool SynthSettings::hasSynthMacro (int trackIndex, int macro) const
{
    // The range test comes first so that a bad number does not reach the array index.
    return isValidMacro (macro)
           && project.getTracks()
                  .getExistingMidiTrack (trackIndex)
                  .hasProperty (synthMacroIds()[(size_t) macro]);
}

bool SynthSettings::hasSynthMacroValues (int trackIndex) const
{
    auto track = project.getTracks().getExistingMidiTrack (trackIndex);

    for (auto& id : synthMacroIds())
        if (track.hasProperty (id))
            return true;

    return false;
}

void SynthSettings::resetSynthMacros (int trackIndex, bool useUndo)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto track = project.getTracks().getExistingMidiTrack (trackIndex);

    if (! track.isValid())
        return;

    // The source and the preset count too, so a track with a preset but no macro value is still
    // cleared. With none of them the method leaves before it touches the undo list.
    const bool hasAny = hasSynthMacroValues (trackIndex) || track.hasProperty (IDs::synthMacroSource)
                        || track.hasProperty (IDs::synthUserPresetId);

    if (! hasAny)
        return;

    auto* um = useUndo ? &project.undoManager : nullptr;

    if (useUndo)
        project.undoManager.beginNewTransaction ("Reset Synth Macros");

    for (auto& id : synthMacroIds())
        if (track.hasProperty (id))
            track.removeProperty (id, um);

    for (auto& id : { IDs::synthMacroSource, IDs::synthUserPresetId })
        if (track.hasProperty (id))
            track.removeProperty (id, um);
}
} // namespace Project
