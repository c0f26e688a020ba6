/*
 * Decides which clip a note belongs to, and supplies the node, names and ids that clips are made
 * with. A note is matched first by the clip id it carries, then by its start beat, so the answer
 * depends on the list passed in and on its order. Nothing is cached between calls.
 */
#include "project/MidiClips.h"

#include "project/Identifiers.h"
#include "project/ProjectTree.h"

namespace Project
{
namespace
{
bool holdsBeat (const MidiClipInfo& clip, double beat)
{
    // Both ends are shifted down by the tolerance, so adjoining clips never both hold a beat: with
    // clips 0 to 4 and 4 to 8, beat 3.9999999 falls in the second.
    return beat >= clip.startBeats - clipBeatTolerance && beat < clip.endBeats - clipBeatTolerance;
}

juce::String findLastHolding (const MidiClipList& clips, double beat, bool implicit)
{
    for (auto it = clips.rbegin(); it != clips.rend(); ++it)
        if (it->isImplicit == implicit && holdsBeat (*it, beat))
            return it->clipId;

    return {};
}
} // namespace

juce::String resolveNoteClipId (const juce::ValueTree& note, const MidiClipList& clips)
{
    if (!note.hasType (IDs::NOTE) || clips.empty())
        return {};

    const auto ownId = note.getProperty (IDs::clipId).toString();

    // An id the list does not have is ignored, and the note is then placed by its start.
    if (ownId.isNotEmpty())
        for (const auto& clip : clips)
            if (clip.clipId == ownId)
                return ownId;

    // Stored clips win over implicit ones, and among overlapping clips the later one wins.
    const double start = note.getProperty (IDs::s, 0.0);
    auto found = findLastHolding (clips, start, false);
    return found.isNotEmpty() ? found : findLastHolding (clips, start, true);
}

bool noteBelongsToMidiClip (const juce::ValueTree& note,
                            const juce::String& clipId,
                            const MidiClipList& clips)
{
    // Without the check for an empty id, a note that has no clip would match it.
    return clipId.isNotEmpty() && resolveNoteClipId (note, clips) == clipId;
}

juce::ValueTree getOrCreateMidiClipsNode (juce::ValueTree track, juce::UndoManager* undoManager)
{
    if (!track.isValid() || isAudioTrack (track))
        return {};

    auto clips = track.getOrCreateChildWithName (IDs::MIDI_CLIPS, undoManager);

    return clips;
}

juce::String makeImplicitMidiClipName (const juce::ValueTree& track, int trackIndex, int blockNumber)
{
    auto base = track.isValid() ? track.getProperty (IDs::name).toString().trim() : juce::String();

    if (base.isEmpty())
        base = "Track " + juce::String (trackIndex + 1);

    return base + " " + juce::String (juce::jmax (blockNumber, 1));
}

juce::String makeRandomHexId() { return juce::Uuid().toString(); }
} // namespace Project
