/*
 * Turns the project's notes, MIDI events and mixer settings into MIDI files. Song exports run in
 * two stages: a read copies what is needed out of the tree into a MidiExportSource, then the
 * layout orders the events and writes the tracks without touching the project. The read itself
 * goes begin, read more until it returns true, finish, with all progress held in the
 * MidiSequenceRead passed along. It yields either one track for the whole song or a tempo track
 * followed by one track per mixer track with notes. Single takes skip these stages and are written
 * straight into a file.
 */
#include "project/MidiFiles.h"

#include "project/ProjectState.h"

#include "project/DrumKitName.h"
#include "project/Identifiers.h"
#include "project/MidiExport.h"
#include "project/ProjectTree.h"
#include "project/TakeNames.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>

namespace Project
{
namespace
{
// Zero-based channels in the order they are handed out; 9 is left out because General MIDI
// reserves it for drums.
constexpr std::array<int, 15> melodicChannels{ 0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15 };

// Channels are zero-based in the tree and in the channel map, but JUCE messages count from 1, so
// drum channel 9 becomes 10 here.
int toMidiChannel (int zeroBasedChannel) { return juce::jlimit (1, 16, zeroBasedChannel + 1); }

juce::MidiMessage tempoEvent (double bpm)
{
    // A MIDI tempo is stored as microseconds per quarter note: 120 BPM gives 60000000 / 120 =
    // 500000. The floor of 1 keeps an extreme tempo from rounding to zero.
    const auto microseconds = juce::jmax (1LL, (long long) std::llround (60000000.0 / bpm));
    return juce::MidiMessage::tempoMetaEvent ((int) microseconds);
}

juce::MidiMessage trackNameEvent (const juce::String& name)
{
    return juce::MidiMessage::textMetaEvent (3, name);
}

// A MIDI track of the tree, with the fields the builders read.
struct MidiTrackRef
{
    juce::ValueTree node;
    int index = 0;
};

std::vector<MidiTrackRef> midiTracksSortedByIndex (const juce::ValueTree& mixer)
{
    std::vector<MidiTrackRef> tracks;

    for (const auto& child : mixer)
        if (child.hasType (IDs::TRACK) && !isAudioTrack (child))
            tracks.push_back ({ child, (int) child.getProperty (IDs::index, 0) });

    // The stable sort keeps tracks that share an index in mixer order, so channels are handed out
    // the same way on each run.
    std::stable_sort (tracks.begin(),
                      tracks.end(),
                      [] (const MidiTrackRef& a, const MidiTrackRef& b) { return a.index < b.index; });
    return tracks;
}

void appendNoteEvents (std::vector<MidiExportEvent>& events, juce::uint64& counter, const MidiExportNote& note)
{
    const int midiChannel = note.midiChannel;
    // A note-off on the note-on's own tick would sort before it (and a file reader puts it there
    // anyway), leaving the note hanging; so even a zero-length note ends one tick later.
    const int onTick = beatsToTicks (note.start);
    // A note at beat 1 with length 0.5 runs from tick 960 to 1440; with length 0 it runs from 960
    // to 961. The end is rounded from the summed beats rather than from the length alone, so it
    // lands on the same tick as a following note that starts there.
    const int offTick = juce::jmax (onTick + 1, beatsToTicks (note.start + note.length));
    const auto velocity = (juce::uint8) juce::jlimit (0, 127, note.velocity);

    events.push_back ({ onTick,
                        MidiExportPriority::noteOn,
                        counter++,
                        juce::MidiMessage::noteOn (midiChannel, note.noteNumber & 0x7F, velocity) });
    events.push_back ({ offTick,
                        MidiExportPriority::noteOff,
                        counter++,
                        juce::MidiMessage::noteOff (midiChannel, note.noteNumber & 0x7F) });
}

/** Which tracks hold a muted clip, asked once per track for a whole build: most hold none, and
    their notes then skip the clip search, which walks the mixer for every note. */
class MutedClipTracks
{
public:
    MutedClipTracks (const ProjectState& p, std::map<int, bool>& knownTracks) : project (p), known (knownTracks) {}

    bool mayMute (int trackIndex)
    {
        // The map belongs to the caller and outlives this object, so answers carry over from one
        // batch of notes to the next. An answer, once stored, is not looked up again during that
        // read.
        const auto [entry, added] = known.try_emplace (trackIndex, false);

        if (added)
        {
            const auto track = project.getTracks().getTrack (trackIndex);
            const auto clips = isAudioTrack (track) ? juce::ValueTree() : track.getChildWithName (IDs::MIDI_CLIPS);

            // Only a clip with an id counts. A true answer says merely that the search is worth
            // doing; whether a given note is muted is still decided per note by the caller.
            for (const auto& clip : clips)
                if (clip.hasType (IDs::MIDI_CLIP) && clip.getProperty (IDs::clipId).toString().isNotEmpty()
                    && (bool) clip.getProperty (IDs::clipMuted, false))
                    entry->second = true;
        }

        return entry->second;
    }

private:
    const ProjectState& project;
    std::map<int, bool>& known;
};

/** The output channel of a track in the one-track file: its mapped channel, else its index kept
    off the drum channel. */
int singleTrackChannel (const TrackChannelMap& channels, int trackIndex)
{
    if (const auto found = channels.find (trackIndex); found != channels.end())
        return found->second;

    // Track 20 without a mapping ends on channel 15, and track 9 moves to 10. A negative index
    // falls to 0.
    const int channel = juce::jlimit (0, 15, trackIndex);
    return channel == 9 ? 10 : channel;
}

MidiExportNote readNote (const juce::ValueTree& node, int midiChannel)
{
    MidiExportNote note;
    note.midiChannel = midiChannel;
    note.noteNumber = node.getProperty (IDs::n, 60);
    note.start = node.getProperty (IDs::s, 0.0);
    note.length = juce::jmax (0.0, (double) node.getProperty (IDs::l, 0.0));
    note.velocity = node.getProperty (IDs::v, 100);
    return note;
}

/** A track that names the drum kit as its instrument plays it off the drum channel too: its slot has
    the kit, which a program change on a melodic channel would turn into a melodic program. */
bool playsDrumKitOffDrumChannel (const juce::ValueTree& track, int channel)
{
    const auto instrument = track.getProperty (IDs::instrumentId).toString();
    return channel != 9 && (instrument == "midi:drums" || instrument == "gm_program:drums");
}
} // namespace

//==============================================================================
int beatsToTicks (double beats)
{
    // Beat 0.5 gives 480 ticks. The upper limit is tested before the conversion because casting a
    // larger value to int would not be well defined.
    const double ticks = beats * midiTicksPerQuarterNote;

    if (!(ticks > 0.0)) // also NaN
        return 0;

    // std::llround rounds halves away from zero, unlike roundToInt.
    constexpr double largestTick = (double) std::numeric_limits<int>::max();
    return ticks >= largestTick ? std::numeric_limits<int>::max() : (int) std::llround (ticks);
}

bool isDrumTrack (const juce::ValueTree& track)
{
    // The track's name and instrument id are tested together, then the MIDI instrument name on its
    // own. The channel counts only for a track with a source track index, so moving an ordinary
    // track to channel 9 does not make it a drum track.
    if (isDrumKitName (track.getProperty (IDs::name).toString(),
                       track.getProperty (IDs::instrumentId).toString())
        || isDrumKitName (track.getProperty (IDs::midiInstrumentName).toString(), {}))
        return true;

    return track.hasProperty (IDs::midiSourceTrackIndex) && isDrumChannelTrack (track);
}

void appendMidiEventRecord (std::vector<MidiExportEvent>& events,
                            juce::uint64& sequenceCounter,
                            const juce::ValueTree& midiEvent,
                            int midiChannel)
{
    const auto type = midiEvent.getProperty (IDs::eventType).toString();
    const int tick = beatsToTicks (juce::jmax (0.0, (double) midiEvent.getProperty (IDs::s, 0.0)));
    const int channel = juce::jlimit (0, 15, midiChannel - 1) + 1;

    if (type == "cc")
    {
        const int number = juce::jlimit (0, 127, (int) midiEvent.getProperty (IDs::controller, 0));
        const int value = juce::jlimit (0, 127, (int) midiEvent.getProperty (IDs::value, 0));
        // Controllers 0 and 32 select the bank. They must come before a program change on the same
        // tick, since a synth applies the bank chosen so far when the program change arrives.
        const int priority =
            (number == 0 || number == 32) ? MidiExportPriority::bankSelect : MidiExportPriority::controller;
        events.push_back ({ tick,
                            priority,
                            sequenceCounter++,
                            juce::MidiMessage::controllerEvent (channel, number, value) });
    }
    else if (type == "programChange")
    {
        const int value = juce::jlimit (0, 127, (int) midiEvent.getProperty (IDs::value, 0));
        events.push_back ({ tick,
                            MidiExportPriority::programChange,
                            sequenceCounter++,
                            juce::MidiMessage::programChange (channel, value) });
    }
    else if (type == "pitchWheel")
    {
        // The wheel has 14 bits, and 8192 is its centre, so an event without a value means no
        // bend.
        const int value = juce::jlimit (0, 16383, (int) midiEvent.getProperty (IDs::value, 8192));
        events.push_back ({ tick,
                            MidiExportPriority::controller,
                            sequenceCounter++,
                            juce::MidiMessage::pitchWheel (channel, value) });
    }
}

void sortIntoSequence (std::vector<MidiExportEvent>& events, juce::MidiMessageSequence& sequence)
{
    // The keys are sorted, not the events: moving a message costs far more than moving its key.
    struct Key
    {
        int tick, priority;
        juce::uint64 sequence;
        size_t index;
    };

    // The sequence number makes the order of events with equal tick and priority explicit, so it
    // must grow in creation order within a track. The events themselves stay where they are; each
    // key leads back to its event by index.
    std::vector<Key> keys;
    keys.reserve (events.size());

    for (size_t i = 0; i < events.size(); ++i)
        keys.push_back ({ events[i].tick, events[i].priority, events[i].sequence, i });

    std::stable_sort (keys.begin(),
                      keys.end(),
                      [] (const Key& a, const Key& b)
                      {
                          if (a.tick != b.tick)
                              return a.tick < b.tick;

                          if (a.priority != b.priority)
                              return a.priority < b.priority;

                          return a.sequence < b.sequence;
                      });

    // The messages built here carry timestamp 0, so the tick added as an offset becomes their
    // time. Feeding them in ascending order lets addEvent append each one, and it keeps the order
    // of messages with equal times, which preserves the priorities.
    for (const auto& key : keys)
        sequence.addEvent (events[key.index].message, (double) key.tick);
}

void addSortedTrack (juce::MidiFile& file, std::vector<MidiExportEvent>& events)
{
    // The file copies a track it is given, an allocation an event; the sorted events go into the
    // track it holds instead, which it made itself and so may be changed.
    file.addTrack (juce::MidiMessageSequence());
    auto& track = const_cast<juce::MidiMessageSequence&> (*file.getTrack (file.getNumTracks() - 1));
    sortIntoSequence (events, track);
}

juce::MidiFile layOutMidiExport (MidiExportSource&& source)
{
    juce::MidiFile file;
    file.setTicksPerQuarterNote (midiTicksPerQuarterNote);

    for (auto& track : source.tracks)
    {
        // Each note becomes a note-on and a note-off. Their sequence numbers go on from where the
        // read stopped, so at an equal tick and priority they rank after the events already there.
        track.events.reserve (track.events.size() + 2 * track.notes.size());

        for (const auto& note : track.notes)
            appendNoteEvents (track.events, track.nextSequence, note);

        addSortedTrack (file, track.events);
    }

    return file;
}

//==============================================================================
TrackChannelMap MidiFiles::buildTrackChannelMap() const
{
    // Works in two passes. Tracks with a usable stored channel claim it first, even if another
    // track has the same one; the rest then take what is left, in index order. With track 0 unset
    // and track 3 stored on channel 0, track 3 keeps 0 and track 0 moves to 1. Doing it in one
    // pass would let track 0 take a channel that track 3 has fixed.
    TrackChannelMap channels;
    std::array<bool, 16> used{};
    std::vector<MidiTrackRef> deferred;

    for (const auto& track : midiTracksSortedByIndex (project.getMixerNode()))
    {
        const int index = track.node.getProperty (IDs::index, -1);

        if (index < 0)
            continue;

        if (!track.node.hasProperty (IDs::midiChannel))
        {
            deferred.push_back (track);
            continue;
        }

        const int channel = juce::jlimit (0, 15, (int) track.node.getProperty (IDs::midiChannel));

        // A melodic track left on the drum channel would play through the drum kit.
        if (channel == 9 && !isDrumTrack (track.node))
        {
            deferred.push_back (track);
            continue;
        }

        channels[index] = channel;
        used[(size_t) channel] = true;
    }

    int overflows = 0;

    for (const auto& track : deferred)
    {
        const int index = track.node.getProperty (IDs::index, -1);

        if (isDrumTrack (track.node))
        {
            channels[index] = 9;
            used[9] = true;
            continue;
        }

        int channel = index;

        // A track prefers the channel equal to its index. The test against 16 must come first
        // because it keeps the lookup in the array of 16 within bounds.
        if (index >= 16 || index == 9 || used[(size_t) index])
        {
            const auto free = std::find_if (melodicChannels.begin(),
                                            melodicChannels.end(),
                                            [&used] (int c) { return !used[(size_t) c]; });
            // Once all 15 melodic channels are taken, further tracks share them in turn: the first
            // overflow gets channel 0, the next 1, and the sixteenth starts again at 0. Drum
            // tracks share channel 9 and use up no melodic one.
            channel = free != melodicChannels.end() ? *free : melodicChannels[(size_t) (overflows++ % 15)];
        }

        channels[index] = channel;
        used[(size_t) channel] = true;
    }

    return channels;
}

juce::MidiFile MidiFiles::buildSingleTrackMidiFile() const
{
    return layOutMidiExport (readSingleTrackMidi());
}

MidiExportSource MidiFiles::readSingleTrackMidi() const
{
    // Asks for the one-track layout even if the project has takes. The largest int as count reads
    // all notes in one go.
    auto read = beginMidiSequenceRead (false);
    readMoreMidiSequenceNotes (*read, std::numeric_limits<int>::max());
    return finishMidiSequenceRead (*read);
}

juce::MidiFile MidiFiles::buildMidiSequences() const
{
    return layOutMidiExport (readMidiSequences());
}

MidiExportSource MidiFiles::readMidiSequences() const
{
    // The project's takes decide the layout: with none the song becomes one track, otherwise each
    // mixer track with notes gets its own.
    auto read = beginMidiSequenceRead (! project.getTakes().getMap().empty());
    readMoreMidiSequenceNotes (*read, std::numeric_limits<int>::max());
    return finishMidiSequenceRead (*read);
}

std::unique_ptr<MidiSequenceRead> MidiFiles::beginMidiSequenceRead() const
{
    return beginMidiSequenceRead (! project.getTakes().getMap().empty());
}

std::unique_ptr<MidiSequenceRead> MidiFiles::beginMidiSequenceRead (bool byTake) const
{
    auto read = std::make_unique<MidiSequenceRead>();
    read->byTake = byTake;
    read->notesNode = project.tree.getChildWithName (IDs::NOTES);
    auto& source = read->source;

    // In this layout only the tempo track can be built now. The names, events and channels wait
    // for the finish, because a track is written only if notes were kept for it.
    if (byTake)
    {
        source.tracks.emplace_back().events.push_back (
            { 0, MidiExportPriority::meta, 0, tempoEvent (project.getGeneration().getBpm (120.0)) });
        return read;
    }

    auto& track = source.tracks.emplace_back();
    auto& events = track.events;
    auto& counter = track.nextSequence;
    events.push_back (
        { 0, MidiExportPriority::meta, counter++, tempoEvent (project.getGeneration().getBpm (120.0)) });

    // The map is stored in the read, so notes read in later batches get the same channels as the
    // events appended here.
    read->channels = buildTrackChannelMap();
    const auto channelOf = [&read] (int trackIndex) { return singleTrackChannel (read->channels, trackIndex); };

    // Remembers the last program change each track has at tick 0, in tree order. It is compared
    // with the mixer's program below so that the same program is not sent twice.
    std::map<int, int> programAtZero;

    for (const auto& event : project.tree.getChildWithName (IDs::MIDI_EVENTS))
    {
        if (!event.hasType (IDs::MIDI_EVENT))
            continue;

        const int c = event.getProperty (IDs::c, -1);

        if (c < 0 || project.getTracks().isAudioTrackIndex (c))
            continue;

        // The test uses the rounded tick, not the beat: beat 0.0005 is 0.48 ticks and so counts as
        // the start of the song.
        if (event.getProperty (IDs::eventType).toString() == "programChange"
            && beatsToTicks (juce::jmax (0.0, (double) event.getProperty (IDs::s, 0.0))) == 0)
            programAtZero[c] = juce::jlimit (0, 127, (int) event.getProperty (IDs::value, 0));

        appendMidiEventRecord (events, counter, event, toMidiChannel (channelOf (c)));
    }

    for (const auto& mixerTrack : project.getMixerNode())
    {
        if (!mixerTrack.hasType (IDs::TRACK) || isAudioTrack (mixerTrack) || !mixerTrack.hasProperty (IDs::midiProgram))
            continue;

        const int index = mixerTrack.getProperty (IDs::index, -1);

        if (index < 0 || playsDrumKitOffDrumChannel (mixerTrack, channelOf (index)))
            continue;

        const int program = juce::jlimit (0, 127, (int) mixerTrack.getProperty (IDs::midiProgram));

        if (const auto found = programAtZero.find (index);
            found != programAtZero.end() && found->second == program)
            continue;

        // When the two differ, both are written. The mixer's program has the later sequence
        // number, so with an event for program 5 and a mixer program of 7 the file sends 5, then
        // 7, and 7 is the one that stays.
        events.push_back ({ 0,
                            MidiExportPriority::programChange,
                            counter++,
                            juce::MidiMessage::programChange (toMidiChannel (channelOf (index)), program) });
    }

    track.notes.reserve ((size_t) read->notesNode.getNumChildren()); // a big song's copy would grow a dozen times
    return read;
}

bool MidiFiles::readMoreMidiSequenceNotes (MidiSequenceRead& read, int count) const
{
    // Rebuilt for each batch at little cost, since the answers it relies on live in the read.
    MutedClipTracks mutedClips (project, read.mutedClipTracks);
    // The sum is made in 64 bits because callers pass the largest int to mean all notes, which
    // would overflow once some had been read.
    const int end = (int) juce::jmin ((juce::int64) read.notesNode.getNumChildren(), (juce::int64) read.next + count);

    // The position counts children of the node, not notes, so a child of another type uses up part
    // of the count too. Adding or removing children between batches would shift which notes are
    // still to come.
    for (; read.next < end; ++read.next)
    {
        const auto node = read.notesNode.getChild (read.next);

        if (!node.hasType (IDs::NOTE))
            continue;

        const int c = node.getProperty (IDs::c, 0);

        if (read.byTake)
        {
            // Channel 0 only fills the field. The real channel is set when the read is finished
            // and the track's output part is built.
            const auto note = readNote (node, 0);

            if (!mutedClips.mayMute (c)
                || !project.getNotes().isBeatInMutedMidiClip (c,
                                                              note.start,
                                                              node.getProperty (IDs::clipId).toString()))
                read.noteGroups[c].push_back (note);
        }
        else
        {
            const auto note = readNote (node, toMidiChannel (singleTrackChannel (read.channels, c)));

            if (mutedClips.mayMute (c)
                && project.getNotes().isBeatInMutedMidiClip (c,
                                                             note.start,
                                                             node.getProperty (IDs::clipId).toString()))
                continue;

            // All tracks' notes go into the single output track and are told apart only by their
            // channel.
            read.source.tracks.front().notes.push_back (note);
        }
    }

    return read.next >= read.notesNode.getNumChildren();
}

MidiExportSource MidiFiles::finishMidiSequenceRead (MidiSequenceRead& read) const
{
    auto& source = read.source;

    // The source is moved out, so a read can be finished only once. Notes not yet read by then are
    // absent from the result.
    if (! read.byTake)
        return std::move (source);

    auto& noteGroups = read.noteGroups;
    // Groups the events by track once, so that building each part does not walk the whole event
    // list again. Events without a track index are left out.
    std::map<int, std::vector<juce::ValueTree>> eventGroups;

    for (const auto& event : project.tree.getChildWithName (IDs::MIDI_EVENTS))
        if (event.hasType (IDs::MIDI_EVENT) && (int) event.getProperty (IDs::c, -1) >= 0)
            eventGroups[(int) event.getProperty (IDs::c, -1)].push_back (event);

    const auto channels = buildTrackChannelMap();

    for (const auto& track : midiTracksSortedByIndex (project.getMixerNode()))
    {
        const int index = track.node.getProperty (IDs::index, -1);
        const auto notes = noteGroups.find (index);

        // A track whose notes are all muted, or that has none, gets no output track, and its
        // controller and program events are dropped with it.
        if (index < 0 || notes == noteGroups.end() || notes->second.empty())
            continue;

        const auto mapped = channels.find (index);
        int channel = mapped != channels.end() ? mapped->second : juce::jmin (index, 15);

        // Covers the fallback to the index, where track 9 would otherwise land on the drum channel
        // with a melodic sound.
        if (channel == 9 && !isDrumTrack (track.node))
            channel = 10;

        const int midiChannel = toMidiChannel (channel);

        auto name = track.node.getProperty (IDs::name).toString().trim();
        juce::String base;
        int takeNumber = 0;

        // A name that parses as a take name is cut down to its base. The blank check comes
        // afterwards so that it covers an empty base as well as an empty track name.
        if (parseTakeName (name, base, takeNumber))
            name = base;

        if (name.isEmpty())
            name = "Track " + juce::String (index + 1);

        auto& part = source.tracks.emplace_back();
        auto& events = part.events;
        auto& counter = part.nextSequence;
        events.push_back ({ 0, MidiExportPriority::meta, counter++, trackNameEvent (name) });

        // The program is limited to 0 to 127 before it is compared, so -1 can never equal it, and
        // a track without a program change at tick 0 gets the mixer's program.
        int programAtZero = -1;

        for (const auto& event : eventGroups[index])
        {
            if (event.getProperty (IDs::eventType).toString() == "programChange"
                && beatsToTicks (juce::jmax (0.0, (double) event.getProperty (IDs::s, 0.0))) == 0)
                programAtZero = juce::jlimit (0, 127, (int) event.getProperty (IDs::value, 0));

            appendMidiEventRecord (events, counter, event, midiChannel);
        }

        if (track.node.hasProperty (IDs::midiProgram) && ! playsDrumKitOffDrumChannel (track.node, channel))
        {
            const int program = juce::jlimit (0, 127, (int) track.node.getProperty (IDs::midiProgram));

            if (program != programAtZero)
                events.push_back ({ 0,
                                    MidiExportPriority::programChange,
                                    counter++,
                                    juce::MidiMessage::programChange (midiChannel, program) });
        }

        // The group is moved rather than copied, as it is not needed again, and the notes then get
        // the channel that was unknown when they were read.
        part.notes = std::move (notes->second);

        for (auto& note : part.notes)
            note.midiChannel = midiChannel;
    }

    return std::move (source);
}

juce::MidiFile MidiFiles::buildTakeMidiFile (int trackIndex, int takeNumber) const
{
    const auto found = project.getTakes().getMap().find (trackIndex);

    // A track without takes, or an unknown take number, gives a file with no tracks at all, which
    // a caller can recognise by the track count.
    if (found == project.getTakes().getMap().end())
        return {};

    const auto& trackTakes = found->second;
    const auto* take = trackTakes.findTake (takeNumber);

    if (take == nullptr)
        return {};

    juce::MidiFile file;
    file.setTicksPerQuarterNote (midiTicksPerQuarterNote);

    {
        juce::MidiMessageSequence tempoTrack;
        tempoTrack.addEvent (tempoEvent (project.getGeneration().getBpm (120.0)), 0.0);
        file.addTrack (tempoTrack);
    }

    const auto track = project.getTracks().getTrack (trackIndex);
    // A negative channel means unset. The take's own channel comes first, then the track's, then
    // the track index; toMidiChannel limits the result, so index 20 ends on MIDI channel 16.
    int channel = take->midiChannel;

    if (channel < 0)
        channel = trackMidiChannel (track, -1);

    if (channel < 0)
        channel = juce::jmax (0, trackIndex);

    const int midiChannel = toMidiChannel (channel);

    // As with the channel, the take's own program wins and the track's fills in when it is
    // negative. If both are unset no program change is written, and the synth's current sound
    // stays.
    int program = take->midiProgram;

    if (program < 0 && track.isValid() && track.hasProperty (IDs::midiProgram))
        program = track.getProperty (IDs::midiProgram);

    auto name = trackTakes.displayName.trim();

    if (name.isEmpty())
        name = trackTakes.baseName.trim();

    if (name.isEmpty())
        name = "Track " + juce::String (trackIndex + 1);

    juce::MidiMessageSequence sequence;
    sequence.addEvent (trackNameEvent (name), 0.0);

    if (program >= 0)
        sequence.addEvent (juce::MidiMessage::programChange (midiChannel, juce::jmin (program, 127)), 0.0);

    for (const auto& note : take->notes)
    {
        if (project.getNotes().isBeatInMutedMidiClip (trackIndex, note.startBeats, {}))
            continue;

        // An audition always hears the note: at least one tick long and never silent.
        const int onTick = beatsToTicks (note.startBeats);
        // The velocity floor of 1 in the note-on below matters because MIDI treats a note-on with
        // velocity 0 as a note-off.
        const int offTick = juce::jmax (onTick + 1, beatsToTicks (note.startBeats + note.lengthBeats));
        const int noteNumber = juce::jlimit (0, 127, note.noteNumber);
        sequence.addEvent (juce::MidiMessage::noteOn (midiChannel,
                                                      noteNumber,
                                                      (juce::uint8) juce::jlimit (1, 127, note.velocity)),
                           (double) onTick);
        sequence.addEvent (juce::MidiMessage::noteOff (midiChannel, noteNumber), (double) offTick);
    }

    // The pairs are matched by scanning forward from each note-on for its note-off, so the events
    // must be in time order first. Adding the track copies the sequence, which is why both steps
    // come before it.
    sequence.sort();
    sequence.updateMatchedPairs();
    file.addTrack (sequence);
    return file;
}
} // namespace Project
