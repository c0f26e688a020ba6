#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>

#include <vector>

namespace Project
{
/** Every MIDI file the project builds counts this many ticks per quarter note. */
constexpr int midiTicksPerQuarterNote = 960;

/** One event of an output track before ordering. At one tick the priorities put tempo and names
    first, then bank selects, program changes, other controllers, note-offs and finally note-ons,
    so a note that ends where the next one of the same pitch starts never cuts the new one off. */
struct MidiExportEvent
{
    int tick = 0;
    int priority = 0;
    juce::uint64 sequence = 0;
    juce::MidiMessage message;
};

/** A note read out of the project, on the 1-based MIDI channel it plays on. */
struct MidiExportNote
{
    int noteNumber = 60;
    double start = 0.0;
    double length = 0.0;
    int velocity = 100;
    int midiChannel = 1;
};

/** One output track read out of the project: its events other than notes, then its notes, whose
    events follow the others in creation order. */
struct MidiExportTrack
{
    std::vector<MidiExportEvent> events;
    std::vector<MidiExportNote> notes;
    juce::uint64 nextSequence = 0;
};

/** A song's MIDI as read out of the project tree, holding nothing of the tree: it is read on the
    message thread and may be laid out into a file on any thread. */
struct MidiExportSource
{
    std::vector<MidiExportTrack> tracks;
};

namespace MidiExportPriority
{
constexpr int meta = 0;
constexpr int bankSelect = 1;
constexpr int programChange = 2;
constexpr int controller = 3;
constexpr int noteOff = 4;
constexpr int noteOn = 5;
} // namespace MidiExportPriority

/** The tick of a beat position: rounded half away from zero, never negative. */
int beatsToTicks (double beats);

/** Whether a TRACK plays drums: by its names, or as a MIDI-file track on channel 9. */
bool isDrumTrack (const juce::ValueTree& track);

/** Appends the export event of one MIDI_EVENT node on a 1-based MIDI channel; unknown types add nothing. */
void appendMidiEventRecord (std::vector<MidiExportEvent>& events,
                            juce::uint64& sequenceCounter,
                            const juce::ValueTree& midiEvent,
                            int midiChannel);

/** Orders the events by tick, priority and creation, and appends them to the sequence. */
void sortIntoSequence (std::vector<MidiExportEvent>& events, juce::MidiMessageSequence& sequence);
/** The same into a new track at the end of the file. */
void addSortedTrack (juce::MidiFile& file, std::vector<MidiExportEvent>& events);
/** The file of a source, each track's events and notes ordered as addSortedTrack orders them. */
juce::MidiFile layOutMidiExport (MidiExportSource&& source);
} // namespace Project
