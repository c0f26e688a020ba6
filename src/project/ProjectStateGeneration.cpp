/*
 * Writes the generation inputs and results, the instrument entries and the plugin state of tracks
 * into the project tree. The two generation setters need an existing GENERATION child and leave
 * undo to a flag from the caller. Instrument and plugin writes bypass undo, so whoever wants them
 * undoable has to record the change around them.
 */
#include "project/ProjectState.h"

#include "project/Identifiers.h"
#include "util/ThreadChecks.h"

namespace Project
{
void ProjectState::setGenerationData (const juce::String& prompt, int bpm, const juce::String& key,
                                      const juce::String& genre, bool undoable)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto generation = tree.getChildWithName (IDs::GENERATION);

    if (! generation.isValid())
        return;

    // A null manager makes setProperty write straight to the tree, leaving nothing to undo.
    auto* um = undoable ? &undoManager : nullptr;

    // Opened before the first write, so one undo takes back all four properties together.
    if (undoable)
        undoManager.beginNewTransaction ("Update Generation Data");

    generation.setProperty (IDs::prompt, prompt, um);
    generation.setProperty (IDs::bpm, bpm, um);
    generation.setProperty (IDs::key, key, um);
    generation.setProperty (IDs::genre, genre, um);
}

void ProjectState::setGeneratedFiles (const juce::String& midiPath, const juce::String& audioPath, bool undoable)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto generation = tree.getChildWithName (IDs::GENERATION);

    if (! generation.isValid())
        return;

    auto* um = undoable ? &undoManager : nullptr;

    if (undoable)
        undoManager.beginNewTransaction ("Update Generated Files");

    generation.setProperty (IDs::midiPath, midiPath, um);
    generation.setProperty (IDs::audioPath, audioPath, um);
}

juce::ValueTree ProjectState::getInstrumentsNode()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // A first call may add the node, and that creation lands in whichever undo transaction is
    // open.
    auto instruments = tree.getOrCreateChildWithName (IDs::INSTRUMENTS, &undoManager);

    return instruments;
}

void ProjectState::changeInstrument (int trackIndex, const juce::String& name, const juce::String& path)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto instruments = tree.getChildWithName (IDs::INSTRUMENTS);

    if (! instruments.isValid())
        return;

    juce::ValueTree entry;

    for (const auto& child : instruments)
    {
        // The hasProperty test matters for track 0: a missing index converts to 0, so an entry
        // without one would be taken for the first track's.
        if (child.hasType (IDs::INSTRUMENT) && child.hasProperty (IDs::index)
            && (int) child.getProperty (IDs::index) == trackIndex)
        {
            entry = child;
            break;
        }
    }

    if (! entry.isValid())
    {
        entry = juce::ValueTree (IDs::INSTRUMENT);
        // Set before the entry joins the tree, so a listener told of the new child can already
        // read which track it belongs to.
        entry.setProperty (IDs::index, trackIndex, nullptr);
        instruments.appendChild (entry, nullptr);
    }

    // No step of its own: a result writes it as part of the song, and a user's choice records
    // the whole change as one step around it.
    entry.setProperty (IDs::name, name, nullptr);
    entry.setProperty (IDs::path, path, nullptr);
}

void ProjectState::setTrackPluginState (int trackIndex, const juce::String& stateBase64, const juce::String& format)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (trackIndex < 0)
        return;

    auto track = getOrCreateTrack (trackIndex);

    if (! track.isValid())
        return;

    const auto trimmedFormat = format.trim();
    track.setProperty (IDs::pluginStateBase64, stateBase64, nullptr);
    // A blank format falls back to the default: " AU " is stored as "AU", while "  " is stored as
    // "VST3".
    track.setProperty (IDs::pluginFormat, trimmedFormat.isNotEmpty() ? trimmedFormat : juce::String ("VST3"), nullptr);
}

juce::String ProjectState::getTrackPluginState (int trackIndex) const
{
    // A missing track and a track without state both give an empty string, so the result can't
    // tell them apart.
    return getTrack (trackIndex).getProperty (IDs::pluginStateBase64).toString();
}

void ProjectState::clearTrackPluginState (int trackIndex)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Looks the track up without creating it, so clearing an unknown index adds nothing to the
    // mixer.
    auto track = getTrack (trackIndex);

    if (! track.isValid())
        return;

    track.removeProperty (IDs::pluginStateBase64, nullptr);
    track.removeProperty (IDs::pluginFormat, nullptr);
}
} // namespace Project
