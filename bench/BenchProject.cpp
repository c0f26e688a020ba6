/*
 * Builds a large, repeatable project directly in the value tree, without undo steps. Clips and
 * notes are linked only by their clipId text, so both loops must form it alike.
 */
#include "BenchProject.h"

#include "project/Identifiers.h"
#include "project/ProjectTree.h"

namespace bench
{
namespace IDs = Project::IDs;

void fillProject (Project::ProjectState& project, bool onOneTrack, int noteTotal)
{
    auto mixer = project.getMixerNode();
    // Counts down because a removal shifts the later children.
    for (int i = mixer.getNumChildren(); --i >= 0;)
        if (mixer.getChild (i).hasType (IDs::TRACK))
            mixer.removeChild (i, nullptr);

    for (int t = 0; t < trackCount; ++t)
    {
        juce::ValueTree track (IDs::TRACK);
        track.setProperty (IDs::index, t, nullptr);
        track.setProperty (IDs::name, "Track " + juce::String (t + 1), nullptr);
        track.setProperty (IDs::instrumentId, "default_sine", nullptr);
        juce::ValueTree clips (IDs::MIDI_CLIPS);
        for (int c = 0; c < 4; ++c)
        {
            juce::ValueTree clip (IDs::MIDI_CLIP);
            clip.setProperty (IDs::clipId, "t" + juce::String (t) + "c" + juce::String (c), nullptr);
            clip.setProperty (IDs::name, "Part " + juce::String (c + 1), nullptr);
            clip.setProperty (IDs::startBeats, c * 64.0, nullptr);
            clip.setProperty (IDs::endBeats, (c + 1) * 64.0, nullptr);
            clips.appendChild (clip, nullptr);
        }
        track.appendChild (clips, nullptr);
        mixer.appendChild (track, nullptr);
    }

    auto notes = project.getTree().getChildWithName (IDs::NOTES);
    // When spreading, noteTotal must be at least trackCount, or this is zero and the divisions
    // below fail. 100,000 / 64 gives 1562.
    const int perTrack = onOneTrack ? noteTotal : noteTotal / trackCount;
    for (int i = 0; i < noteTotal; ++i)
    {
        // The 32 notes left over by that rounding would fall on track 64; they go to track 63,
        // again from beat 0.
        const int track = juce::jmin (trackCount - 1, i / perTrack);
        const int step = i % perTrack;
        const double beat = (double) step * (256.0 / perTrack);
        // 7 and 48 share no factor, so the pitches run through all of 36 to 83.
        auto note = Project::makeNoteNode (36 + (step * 7) % 48, beat, 0.15, 100, track);
        note.setProperty (IDs::clipId, "t" + juce::String (track) + "c" + juce::String (juce::jmin (3, (int) (beat / 64.0))), nullptr);
        notes.appendChild (note, nullptr);
    }
    project.getUndoManager().clearUndoHistory();
}
} // namespace bench
