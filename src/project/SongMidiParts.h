#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>

#include <map>
#include <vector>

namespace Project
{
class ProjectState;

/** One event of the song's MIDI in the order the built file plays it: by tick, then by a key that
    stands for the file's track order, the priority at one tick and the order of creation. */
struct SongMidiEvent
{
    int tick = 0;
    juce::uint64 order = 0;
    int part = 0; // the track index whose notes, events and program it belongs to; -1 for the tempo
    juce::uint8 data[3] {};
    juce::uint8 size = 0; // 0 for a meta event, whose type is data[0]
};

/** The song's MIDI as buildMidiSequences() lays it out, event for event, kept per track: an edit of
    one track's notes rebuilds that track's part alone and merges it into the others, so a note drag
    in a big song does not rebuild every track. Whatever else changed since the last build (another
    tree, notes that came or went, takes, the tempo, the channels, the track list) rebuilds the
    whole song. Message thread only.
*/
class SongMidiParts
{
public:
    explicit SongMidiParts (const ProjectState& project);

    void rebuildAll();
    /** Rebuilds these tracks' parts, those of any track whose program, instrument, name or clips
        changed since, and those of notes deleted or appended since; the whole song when more
        than that changed. The caller promises that each deleted note's track is named, and that
        no note came between others or changed track since the last build without a whole rebuild. */
    void rebuildTracks (const std::vector<int>& trackIndices);
    /** The next rebuild is a whole one. */
    void invalidate() noexcept { built = false; }
    bool isBuilt() const noexcept { return built; }
    /** True when the last rebuild rebuilt the whole song. */
    bool lastRebuildWasWhole() const noexcept { return lastWhole; }

    const std::vector<SongMidiEvent>& getEvents() const noexcept { return events; }
    /** The tempo event the file starts with. */
    juce::MidiMessage getTempoEvent() const;
    int getNumFileTracks() const noexcept { return fileTracks; }

private:
    struct Shape
    {
        juce::ValueTree root, notes, midiEvents, mixer;
        int noteCount = 0, midiEventCount = 0;
        bool separateTracks = false;
        double bpm = 120.0;
        std::map<int, int> channels;
        std::vector<int> trackOrder;
        std::map<int, juce::String> trackSignatures;

        /** The same song, perhaps with notes deleted or appended. */
        bool sameSongAs (const Shape& other) const;
    };

    Shape readShape() const;
    void buildPart (int trackIndex, std::vector<SongMidiEvent>& out) const;
    void mergeReplacing (const std::vector<int>& parts, std::vector<SongMidiEvent>& replacement);
    void countFileTracks();

    const ProjectState& project;
    Shape shape;
    // Each note with its place: its position in NOTES at the last whole build, or after all
    // those for a note appended since; places order notes as their positions do.
    std::map<int, std::vector<std::pair<juce::ValueTree, int>>> notesByTrack;
    int nextPlace = 0;
    std::vector<SongMidiEvent> events;
    int fileTracks = 0;
    bool built = false;
    bool lastWhole = false;

    JUCE_DECLARE_NON_COPYABLE (SongMidiParts)
};
} // namespace Project
