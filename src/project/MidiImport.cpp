/*
 * Turns a Standard MIDI File into detached project data: track nodes, note and event nodes, and
 * take records. readMidiImport reads the file, has readFileTrack flatten each file track into
 * plain structs, gathers tracks whose names parse as takes into groups, then builds one project
 * track for each group. Only a group's active take puts its notes in the shared note tree, while
 * every kept take goes into the take map. Times change from ticks to beats as a track is read, so
 * everything after that works in beats. A failure or a cancel is told through the result's error,
 * which callers must look at first.
 */
#include "project/MidiImport.h"

#include "project/Identifiers.h"
#include "project/MidiExport.h"
#include "project/MidiImportNames.h"
#include "project/ProjectTree.h"
#include "project/TakeNames.h"
#include "util/MidiFileReader.h"
#include "util/Utf8Text.h"

#include <algorithm>
#include <map>

namespace Project
{
namespace
{
// A program change, pitch wheel or controller event on its way to a MIDI_EVENT node. The
// controller number stays 0 for all but "cc". The value runs to 127, or to 16383 for the pitch
// wheel.
struct ImportedEvent
{
    juce::String type;
    double startBeats = 0.0;
    int controller = 0;
    int value = 0;
};

// One file track in beats. The file index counts tracks without notes too, so it can differ from
// the project index: with a tempo-only track first, file track 1 becomes project track 0. Program
// and channel are -1 until one is seen.
struct ImportedTrack
{
    int fileTrackIndex = 0;
    juce::String name;
    juce::String baseName;
    bool isTake = false;
    int takeNumber = 0;
    int program = -1;
    int channel = -1;
    bool isDrums = false;
    std::vector<TakeNote> notes;
    std::vector<ImportedEvent> events;
};

// What becomes one project track: a single plain track, or all file tracks that share a take base
// name. A group is made together with its first track, so it is never empty.
struct ImportGroup
{
    bool isTakeGroup = false;
    juce::String name;
    std::vector<ImportedTrack> tracks;
};

// Events at or after this tick are left out when a track is copied.
constexpr double latestImportedTick = 1.0e10;

// JUCE's getTextFromTextMetaEvent passes the bytes through unchecked. Names in older files are
// often Latin-1, so bytes that are not UTF-8 are read that way.
juce::String trackNameOf (const juce::MidiMessage& message)
{
    // An empty name event gives empty text, which readFileTrack passes over in its search for a
    // name.
    const auto length = message.getMetaEventLength();

    if (length <= 0)
        return {};

    return util::textFromBytes (message.getMetaEventData(), (size_t) length, util::BadUtf8::readAsLatin1)
        .value_or (juce::String());
}

// Works on a copy, since matching note-ons to note-offs changes the sequence and the source is
// const. A tick becomes a beat by dividing by the ticks per quarter: tick 720 at 480 gives beat
// 1.5.
ImportedTrack
readFileTrack (const juce::MidiMessageSequence& source, int fileTrackIndex, double ticksPerQuarter)
{
    ImportedTrack track;
    track.fileTrackIndex = fileTrackIndex;
    track.name = "Track " + juce::String (fileTrackIndex + 1);

    juce::MidiMessageSequence sequence;
    sequence.addSequence (source, 0.0, 0.0, latestImportedTick);
    sequence.updateMatchedPairs();

    // The first name event with text wins, wherever it stands in the track; without one the
    // numbered default stays.
    for (const auto* holder : sequence)
    {
        const auto& message = holder->message;

        if (message.isTrackNameEvent())
        {
            if (const auto text = trackNameOf (message); text.isNotEmpty())
            {
                track.name = text;
                break;
            }
        }
    }

    bool programSeen = false;

    for (const auto* holder : sequence)
    {
        const auto& message = holder->message;
        const double tick = message.getTimeStamp();
        const double beats = juce::jmax (0.0, tick / ticksPerQuarter);

        if (message.isProgramChange())
        {
            const int program = juce::jmin (127, message.getProgramChangeNumber());

            // The first program becomes the track's own. It is also kept as an event when it comes
            // after the start, so its position is not lost; at beat 0 the track property alone
            // holds it. Later ones are always events.
            if (!programSeen)
            {
                programSeen = true;
                track.program = program;

                if (beats > 0.000001)
                    track.events.push_back ({ "programChange", beats, 0, program });
            }
            else
            {
                track.events.push_back ({ "programChange", beats, 0, program });
            }
        }
        else if (message.isPitchWheel())
        {
            track.events.push_back (
                { "pitchWheel", beats, 0, juce::jmin (16383, message.getPitchWheelValue()) });
        }
        else if (message.isController())
        {
            // Controllers outside the kept set are dropped here, but remain in the MidiFile that
            // the result carries.
            if (isImportedController (message.getControllerNumber()))
                track.events.push_back ({ "cc",
                                          beats,
                                          message.getControllerNumber(),
                                          juce::jlimit (0, 127, message.getControllerValue()) });
        }
        else if (message.isNoteOn())
        {
            const int channel = message.getChannel() - 1;

            // The track takes the 0-based channel of its first note, while a single note on
            // channel index 9 anywhere marks the whole track as drums.
            if (track.channel < 0)
                track.channel = channel;

            if (channel == 9)
                track.isDrums = true;

            double length = 0.25; // a note-on that is never ended
            // A note-on at tick 480 with its note-off at 720 lasts 0.5 beats at 480 ticks per
            // quarter.
            if (holder->noteOffObject != nullptr)
                length = (holder->noteOffObject->message.getTimeStamp() - tick) / ticksPerQuarter;

            track.notes.push_back (
                { message.getNoteNumber(), beats, juce::jmax (0.0, length), (int) message.getVelocity() });
        }
    }

    return track;
}

juce::ValueTree makeImportedNote (const TakeNote& note, int trackIndex)
{
    return makeNoteNode (note.noteNumber, note.startBeats, note.lengthBeats, note.velocity, trackIndex);
}

// The nodes belong to no project yet, so they are filled without an undo manager.
juce::ValueTree makeImportedEvent (const ImportedEvent& event, int trackIndex)
{
    juce::ValueTree node (IDs::MIDI_EVENT);
    node.setProperty (IDs::eventType, event.type, nullptr);
    node.setProperty (IDs::s, event.startBeats, nullptr);
    node.setProperty (IDs::c, trackIndex, nullptr);
    node.setProperty (IDs::controller, event.controller, nullptr);
    node.setProperty (IDs::value, event.value, nullptr);
    return node;
}

// The first positive tempo of the file, tracks and events in file order; 0 when there is none.
double firstTempoSecondsPerQuarter (const juce::MidiFile& midi)
{
    // File order counts, not time: a tempo late in track 0 wins over one at the start of track 1.
    for (int t = 0; t < midi.getNumTracks(); ++t)
        for (const auto* holder : *midi.getTrack (t))
            if (holder->message.isTempoMetaEvent())
                if (const double seconds = holder->message.getTempoSecondsPerQuarterNote(); seconds > 0.0)
                    return seconds;

    return 0.0;
}

} // namespace

// Progress reaches 0.3 once the file is read, 0.7 once its tracks are sorted and 1 at the end.
// Cancelling is checked between tracks and between groups, so a single long track is finished
// first. A cancelled result can already hold some tracks and takes, but its note and event trees
// are still invalid.
MidiImport readMidiImport (const juce::File& file, std::atomic<float>* progress, const std::atomic<bool>* cancelled)
{
    const auto report = [progress] (float done)
    {
        if (progress != nullptr)
            progress->store (done);
    };

    const auto stopped = [cancelled] { return cancelled != nullptr && cancelled->load(); };

    MidiImport result;
    result.file = file;
    report (0.0f);

    if (const auto reason = util::readMidiFile (file, result.midi); reason.isNotEmpty())
    {
        result.error = reason;
        return result;
    }

    report (0.3f);
    const auto& midi = result.midi;
    const short timeFormat = midi.getTimeFormat();
    // Only a positive time format counts ticks per quarter; SMPTE formats are negative. Taking the
    // constant otherwise keeps a zero or negative format out of the divisions.
    const double ticksPerQuarter = timeFormat > 0 ? (double) timeFormat : (double) midiTicksPerQuarterNote;
    result.tempoSecondsPerQuarter = firstTempoSecondsPerQuarter (midi);

    std::vector<ImportGroup> groups;
    // Holds positions in groups rather than pointers, as the vector moves its elements when it
    // grows.
    std::map<juce::String, size_t> takeGroupByKey;
    const int numTracks = midi.getNumTracks();

    for (int t = 0; t < numTracks; ++t)
    {
        if (stopped())
        {
            result.error = "the import was cancelled";
            return result;
        }

        auto track = readFileTrack (*midi.getTrack (t), t, ticksPerQuarter);
        report (0.3f + 0.4f * (float) (t + 1) / (float) numTracks);

        // Tracks without notes make no project track, so their controller and program events are
        // not imported either. Their tempo was already looked for above.
        if (track.notes.empty())
            continue;

        juce::String base;
        int takeNumber = 0;

        if (parseTakeName (track.name, base, takeNumber))
        {
            track.isTake = true;
            track.baseName = base;
            track.takeNumber = takeNumber;

            // Base names match without regard to case, and the group keeps the spelling and the
            // place of its first take in the file.
            const auto key = base.toLowerCase();
            auto found = takeGroupByKey.find (key);

            if (found == takeGroupByKey.end())
            {
                found = takeGroupByKey.emplace (key, groups.size()).first;
                groups.push_back ({ true, base, {} });
            }

            groups[found->second].tracks.push_back (std::move (track));
        }
        else
        {
            const auto name = track.name;
            groups.push_back ({ false, name, {} });
            groups.back().tracks.push_back (std::move (track));
        }
    }

    juce::ValueTree notes (IDs::NOTES);
    juce::ValueTree events (IDs::MIDI_EVENTS);
    int trackIndex = 0;

    // activeTakeNumber is 0 for a track that is not a take group.
    const auto addTrack = [&] (const ImportedTrack& source, const juce::String& name, int activeTakeNumber)
    {
        const auto naming = describeImportedTrack (name, source.program, source.isDrums);

        juce::ValueTree track (IDs::TRACK);
        track.setProperty (IDs::index, trackIndex, nullptr);
        track.setProperty (IDs::name, naming.displayName, nullptr);
        track.setProperty (IDs::midiSourceTrackIndex, source.fileTrackIndex, nullptr);

        if (activeTakeNumber > 0)
            track.setProperty (IDs::activeTakeNumber, activeTakeNumber, nullptr);

        track.setProperty (IDs::midiChannel, source.channel, nullptr);

        // A missing program leaves the property out rather than storing -1.
        if (source.program >= 0)
            track.setProperty (IDs::midiProgram, source.program, nullptr);

        if (naming.instrumentName.isNotEmpty())
            track.setProperty (IDs::midiInstrumentName, naming.instrumentName, nullptr);

        if (naming.instrumentId.isNotEmpty())
            track.setProperty (IDs::instrumentId, naming.instrumentId, nullptr);

        for (const auto& note : source.notes)
        {
            notes.appendChild (makeImportedNote (note, trackIndex), nullptr);
            ++result.noteCount;
        }

        for (const auto& event : source.events)
            events.appendChild (makeImportedEvent (event, trackIndex), nullptr);

        result.tracks.push_back (track);
        return naming;
    };

    for (size_t g = 0; g < groups.size(); ++g)
    {
        if (stopped())
        {
            result.error = "the import was cancelled";
            return result;
        }

        report (0.7f + 0.3f * (float) g / (float) groups.size());
        auto& group = groups[g];

        if (!group.isTakeGroup)
        {
            addTrack (group.tracks.front(), group.tracks.front().name, 0);
            ++trackIndex;
            continue;
        }

        auto& takes = group.tracks;
        // The sort must be stable: takes with equal numbers stay in file order, which the step
        // below relies on. Takes 2, 1, 2 become 1, 2, 2, and the later 2 then replaces the earlier
        // one.
        std::stable_sort (takes.begin(),
                          takes.end(),
                          [] (const ImportedTrack& a, const ImportedTrack& b)
                          { return a.takeNumber < b.takeNumber; });

        // Of several file tracks with one take number, the last one in the file stands.
        std::vector<ImportedTrack> unique;

        for (auto& take : takes)
        {
            if (!unique.empty() && unique.back().takeNumber == take.takeNumber)
                unique.back() = std::move (take);
            else
                unique.push_back (std::move (take));
        }

        auto active = std::find_if (unique.begin(),
                                    unique.end(),
                                    [] (const ImportedTrack& t) { return t.takeNumber == 1; });

        // Without a take 1 the lowest number is active, so takes 3 and 5 give 3. The list has at
        // least one take, so begin() can be followed.
        if (active == unique.end())
            active = unique.begin();

        const auto naming = addTrack (*active, group.name, active->takeNumber);

        TrackTakes trackTakes;
        trackTakes.baseName = group.name;
        trackTakes.displayName = naming.displayName;
        trackTakes.activeTakeNumber = active->takeNumber;

        for (const auto& take : unique)
        {
            TakeEntry entry;
            entry.takeNumber = take.takeNumber;
            entry.takeId = makeTakeId (take.takeNumber);
            entry.originalTrackName = take.name;
            // The active take's notes are kept here as well as in the note tree, so its record is
            // complete like the others.
            entry.notes = take.notes;
            entry.takeRating = 0;
            entry.midiSourceTrackIndex = take.fileTrackIndex;
            entry.midiChannel = take.channel;
            entry.midiProgram = take.program;
            trackTakes.takes.push_back (std::move (entry));
        }

        result.takes[trackIndex] = std::move (trackTakes);
        ++result.takeGroupCount;
        ++trackIndex;
    }

    result.notes = notes;
    result.events = events;
    report (1.0f);
    return result;
}
} // namespace Project
