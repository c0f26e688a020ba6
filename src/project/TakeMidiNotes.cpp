/*
 * Flattens a MIDI file into one list of notes, with tick times turned into beats. The notes come
 * track after track, not sorted by start across tracks.
 */
#include "project/TakeMidiNotes.h"

#include "util/MidiFileReader.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace Project
{
bool readTakeMidiNotes (const juce::File& file, std::vector<TakeNote>& notes)
{
    notes.clear();
    juce::MidiFile midi;

    if (! file.existsAsFile() || util::readMidiFile (file, midi).isNotEmpty())
        return false;

    const short timeFormat = midi.getTimeFormat();
    // A positive format is ticks per beat, so tick 720 at 480 is beat 1.5; other formats use 960.
    const double ticksPerBeat = timeFormat > 0 ? (double) timeFormat : 960.0;

    for (int t = 0; t < midi.getNumTracks(); ++t)
    {
        juce::MidiMessageSequence sequence (*midi.getTrack (t));
        // Links note-ons to their note-offs, which the length below is read from.
        sequence.updateMatchedPairs();

        for (int e = 0; e < sequence.getNumEvents(); ++e)
        {
            const auto* event = sequence.getEventPointer (e);

            if (! event->message.isNoteOn())
                continue;

            TakeNote note;
            note.noteNumber = event->message.getNoteNumber();
            note.velocity = event->message.getVelocity();
            note.startBeats = event->message.getTimeStamp() / ticksPerBeat;

            // A note without a note-off keeps TakeNote's default length of 0.25.
            if (event->noteOffObject != nullptr)
                note.lengthBeats = juce::jmax (0.0, (event->noteOffObject->message.getTimeStamp()
                                                     - event->message.getTimeStamp()) / ticksPerBeat);

            notes.push_back (note);
        }
    }

    return true;
}
} // namespace Project
