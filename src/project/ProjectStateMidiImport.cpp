#include "project/ProjectState.h"

#include "project/Identifiers.h"
#include "project/MidiImport.h"
#include "project/ProjectTree.h"
#include "util/ThreadChecks.h"

namespace Project
{
namespace
{
// Puts a replacement where the old child was, so code that looks children up by type is not
// disturbed and the file keeps its order. Gives back the child taken out.
juce::ValueTree replaceChild (juce::ValueTree& root, const juce::Identifier& type, juce::ValueTree replacement)
{
    auto old = root.getChildWithName (type);

    if (!old.isValid())
    {
        root.appendChild (replacement, nullptr);
        return {};
    }

    const int position = root.indexOf (old);
    root.removeChild (position, nullptr);
    root.addChild (replacement, position, nullptr);
    return old;
}
} // namespace

void ProjectState::importMidiFile (const juce::File& file) { applyMidiImport (readMidiImport (file)); }

void ProjectState::applyMidiImport (MidiImport&& import)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (import.failed())
    {
        statusText = "FAILED to read MIDI: " + import.error;
        return;
    }

    // The import keeps audio tracks, chains and chats, which may hold unsaved edits: a project that
    // was dirty stays dirty, so the quit prompt still asks.
    const bool wasDirty = dirty;

    const auto oldMixer = getMixerNode();
    juce::ValueTree mixer (IDs::MIXER);
    std::vector<juce::ValueTree> audioTracks;

    if (oldMixer.isValid())
    {
        mixer.copyPropertiesFrom (oldMixer, nullptr);

        for (const auto& child : oldMixer)
        {
            if (!child.hasType (IDs::TRACK))
                mixer.appendChild (child.createCopy(), nullptr);
            else if (isAudioTrack (child))
                audioTracks.push_back (child.createCopy());
        }
    }

    // The defaults go in right after the index, where a saved project has always had them.
    for (const auto& read : import.tracks)
    {
        juce::ValueTree track (IDs::TRACK);
        track.setProperty (IDs::index, read.getProperty (IDs::index), nullptr);
        getTracks().applyTrackDefaults (track);

        for (int i = 0; i < read.getNumProperties(); ++i)
        {
            const auto name = read.getPropertyName (i);
            track.setProperty (name, read.getProperty (name), nullptr);
        }

        mixer.appendChild (track, nullptr);
    }

    int trackIndex = (int) import.tracks.size();

    for (auto& audioTrack : audioTracks)
    {
        audioTrack.setProperty (IDs::index, trackIndex++, nullptr);
        getTracks().applyTrackDefaults (audioTrack);
        mixer.appendChild (audioTrack, nullptr);
    }

    takes.getMap() = std::move (import.takes);

    if (auto takesNode = tree.getChildWithName (IDs::TAKES); takesNode.isValid())
        tree.removeChild (takesNode, nullptr);

    replaceChild (tree, IDs::MIXER, mixer);
    auto oldNotes = replaceChild (tree, IDs::NOTES, import.notes);
    auto oldEvents = replaceChild (tree, IDs::MIDI_EVENTS, import.events);

    // The tempo goes in last: whoever follows it rebuilds the song's MIDI from the tree, which must
    // then hold the new song's notes, not the old ones.
    if (import.tempoSecondsPerQuarter > 0.0)
        generationData.setGenerationBpm (60.0 / import.tempoSecondsPerQuarter);

    // The notes now name this application's track numbers, so the legacy migration must never
    // shift them when the project is saved and opened again.
    tree.setProperty (IDs::legacyTrackChannelsFixed, true, nullptr);

    undoHistory.startOver();
    dirty = wasDirty;

    // The old song is freed with the read file, off this thread, where nothing else holds it (the
    // cleared undo history held it too).
    import.notes = {};
    import.events = {};

    if (oldNotes.isValid() && heldOnlyHere (oldNotes, 1))
        import.replacedNotes = std::move (oldNotes);

    if (oldEvents.isValid() && heldOnlyHere (oldEvents, 1))
        import.replacedEvents = std::move (oldEvents);
    midiNotes.markImported (import.file);

    statusText = "Imported " + juce::String (import.noteCount) + " notes from " + juce::String (trackIndex)
                 + " musical tracks";

    if (import.takeGroupCount > 0)
        statusText << " (" << import.takeGroupCount << " multi-take tracks collapsed)";
}
} // namespace Project
