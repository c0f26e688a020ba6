/*
 * Keeps the song's MIDI as one sorted event list in which each event is tagged with its part, a
 * track index or the tempo, so that an edit can replace a few parts and leave the rest alone.
 * rebuildAll reads the whole project; rebuildTracks compares a fresh Shape with the kept one and
 * either falls back to rebuildAll or runs buildPart for the touched parts and merges the result
 * in. Both paths rely on the key from orderOf to place events that share a tick. The notes grouped
 * by track, and the next free place number, carry over from one rebuild to the next.
 */
#include "project/SongMidiParts.h"

#include "project/Identifiers.h"
#include "project/MidiExport.h"
#include "project/ProjectState.h"
#include "project/ProjectTree.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <set>

namespace Project
{
namespace
{
// The lowest int keeps the tempo apart from track indices, including the -1 that nodes without an
// index read as.
constexpr int tempoPart = INT_MIN;

// The key after the tick: the file track, the priority at one tick, then what the builders count
// in: names and tempo, then the MIDI events, the program and the notes, each in tree order.
enum Group : juce::uint64
{
    metaGroup = 0,
    eventGroup = 1,
    programGroup = 2,
    noteGroup = 3
};

// Packs the sort key so that a plain integer comparison goes by file track, then priority, group
// and place. The place fills bits 0 to 41, the group bits 42 and 43, the priority bits 44 to 47,
// and the file track starts at bit 48. A priority must therefore stay below 16 and a group below
// 4, or it would spill into the field above.
juce::uint64 orderOf (int fileTrack, int priority, Group group, juce::uint64 place)
{
    return ((juce::uint64) fileTrack << 48) | ((juce::uint64) priority << 44) | ((juce::uint64) group << 42)
           | (place & ((juce::uint64 (1) << 42) - 1));
}

SongMidiEvent eventOf (int tick, juce::uint64 order, int part, const juce::MidiMessage& message)
{
    SongMidiEvent event { tick, order, part, {}, 0 };

    // A meta event keeps only its type and a size of 0; its content is not stored. countFileTracks
    // relies on that 0 to recognise track names.
    if (message.isMetaEvent())
    {
        event.data[0] = (juce::uint8) message.getMetaEventType();
    }
    else
    {
        event.size = (juce::uint8) juce::jmin (3, message.getRawDataSize());
        std::copy_n (message.getRawData(), event.size, event.data);
    }

    return event;
}

bool playsBefore (const SongMidiEvent& a, const SongMidiEvent& b)
{
    return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
}

// Channels are 0-based in the project and 1-based in juce::MidiMessage: 0 gives 1, and 20 is held
// to 16.
int midiChannelOf (int zeroBasedChannel) { return juce::jlimit (1, 16, zeroBasedChannel + 1); }

// For such a track buildPart writes no program change from the track's own program.
bool playsDrumKitOffDrumChannel (const juce::ValueTree& track, int channel)
{
    const auto instrument = track.getProperty (IDs::instrumentId).toString();
    return channel != 9 && (instrument == "midi:drums" || instrument == "gm_program:drums");
}

/** The MIDI tracks in the order the file lays them out: by index, ties in mixer order. */
std::vector<juce::ValueTree> midiTracksInFileOrder (const juce::ValueTree& mixer)
{
    std::vector<juce::ValueTree> tracks;

    for (const auto& child : mixer)
        if (child.hasType (IDs::TRACK) && ! isAudioTrack (child))
            tracks.push_back (child);

    std::stable_sort (tracks.begin(), tracks.end(), [] (const juce::ValueTree& a, const juce::ValueTree& b)
                      { return (int) a.getProperty (IDs::index, 0) < (int) b.getProperty (IDs::index, 0); });
    return tracks;
}

// Text that differs when something about the track changes; rebuildTracks compares it to find
// tracks to rebuild. Clip mutes are part of it because buildPart leaves out notes under muted
// clips.
juce::String signatureOf (const juce::ValueTree& track)
{
    juce::String text;
    text << (isAudioTrack (track) ? "a" : "m") << '|' << track.getProperty (IDs::midiProgram, -1).toString() << '|'
         << track.getProperty (IDs::instrumentId).toString() << '|' << track.getProperty (IDs::name).toString() << '|'
         << track.getProperty (IDs::midiInstrumentName).toString() << '|'
         << track.getProperty (IDs::midiSourceTrackIndex, -1).toString() << '|'
         << track.getProperty (IDs::midiChannel, -1).toString();

    // The mute flag goes through bool, so a missing flag and a stored false read the same and
    // cause no rebuild.
    for (const auto& clip : track.getChildWithName (IDs::MIDI_CLIPS))
        text << ';' << clip.getType().toString() << ',' << clip.getProperty (IDs::clipId).toString() << ','
             << (int) (bool) clip.getProperty (IDs::clipMuted, false) << ','
             << clip.getProperty (IDs::startBeats).toString() << ',' << clip.getProperty (IDs::endBeats).toString();

    return text;
}
} // namespace

SongMidiParts::SongMidiParts (const ProjectState& p) : project (p) {}

// Compares what affects the song as a whole; a difference forces a full rebuild. Nodes compare by
// identity, not content. The note count and track signatures are left out because rebuildTracks
// handles those differences itself. An edit to a MIDI event that keeps the event count is not
// noticed here, so it shows only once its track is rebuilt.
bool SongMidiParts::Shape::sameSongAs (const Shape& other) const
{
    return root == other.root && notes == other.notes && midiEvents == other.midiEvents && mixer == other.mixer
           && midiEventCount == other.midiEventCount && separateTracks == other.separateTracks && bpm == other.bpm
           && channels == other.channels && trackOrder == other.trackOrder;
}

SongMidiParts::Shape SongMidiParts::readShape() const
{
    Shape s;
    s.root = project.tree;
    s.notes = project.tree.getChildWithName (IDs::NOTES);
    s.midiEvents = project.tree.getChildWithName (IDs::MIDI_EVENTS);
    s.mixer = project.getMixerNode();
    s.noteCount = s.notes.getNumChildren();
    s.midiEventCount = s.midiEvents.getNumChildren();
    // A single entry in the take map switches the whole song to one file track per MIDI track.
    s.separateTracks = ! project.getTakes().getMap().empty();
    s.bpm = project.getGeneration().getBpm (120.0);
    s.channels = project.getMidiFiles().buildTrackChannelMap();

    for (const auto& track : midiTracksInFileOrder (s.mixer))
        s.trackOrder.push_back (track.getProperty (IDs::index, -1));

    for (const auto& track : s.mixer)
        if (track.hasType (IDs::TRACK))
            s.trackSignatures[(int) track.getProperty (IDs::index, -1)] << signatureOf (track) << '#';

    return s;
}

juce::MidiMessage SongMidiParts::getTempoEvent() const
{
    // Microseconds per quarter note: 120 bpm gives 500000 and 90 bpm gives 666667. The floor of 1
    // keeps a huge bpm from rounding to 0.
    const auto microseconds = juce::jmax (1LL, (long long) std::llround (60000000.0 / shape.bpm));
    return juce::MidiMessage::tempoMetaEvent ((int) microseconds);
}

//==============================================================================
void SongMidiParts::buildPart (int trackIndex, std::vector<SongMidiEvent>& out) const
{
    // Appends the events of one part, unsorted; the callers sort. It reads shape and notesByTrack,
    // so both must be up to date before the call.
    if (trackIndex == tempoPart)
    {
        out.push_back (eventOf (0, 0, tempoPart, getTempoEvent()));
        return;
    }

    // Notes that a muted clip silences are left out, as every build of the song does.
    std::vector<std::pair<juce::ValueTree, int>> notes;

    if (const auto found = notesByTrack.find (trackIndex); found != notesByTrack.end())
    {
        const auto track = project.getTracks().getTrack (trackIndex);
        const auto clips = isAudioTrack (track) ? juce::ValueTree() : track.getChildWithName (IDs::MIDI_CLIPS);
        // Found once per track, so that without a muted clip the notes skip the lookup below.
        // Audio tracks get an invalid tree, which has no clips to test.
        const bool mayMute = std::any_of (clips.begin(), clips.end(), [] (const juce::ValueTree& clip)
                                          { return clip.hasType (IDs::MIDI_CLIP) && clip.getProperty (IDs::clipId).toString().isNotEmpty()
                                                   && (bool) clip.getProperty (IDs::clipMuted, false); });

        for (const auto& entry : found->second)
            if (!mayMute
                || !project.getNotes().isBeatInMutedMidiClip (
                    trackIndex,
                    entry.first.getProperty (IDs::s, 0.0),
                    entry.first.getProperty (IDs::clipId).toString()))
                notes.push_back (entry);
    }

    const auto appendNotes = [&] (int fileTrack, int midiChannel)
    {
        for (const auto& [node, place] : notes)
        {
            // As the file builders do: a zero-length note still ends one tick after it starts.
            const double start = node.getProperty (IDs::s, 0.0);
            const double length = juce::jmax (0.0, (double) node.getProperty (IDs::l, 0.0));
            const int onTick = beatsToTicks (start);
            const int offTick = juce::jmax (onTick + 1, beatsToTicks (start + length));
            // The key wraps while the velocity is clamped: 130 gives key 2 but velocity 127.
            const int key = (int) node.getProperty (IDs::n, 60) & 0x7F;
            const auto velocity = (juce::uint8) juce::jlimit (0, 127, (int) node.getProperty (IDs::v, 100));
            // Each note takes two neighbouring numbers, so place 5 gives 10 for its start and 11
            // for its end, and no two notes share one.
            const auto base = (juce::uint64) place * 2;

            out.push_back (eventOf (onTick, orderOf (fileTrack, MidiExportPriority::noteOn, noteGroup, base), trackIndex,
                                    juce::MidiMessage::noteOn (midiChannel, key, velocity)));
            out.push_back (eventOf (offTick, orderOf (fileTrack, MidiExportPriority::noteOff, noteGroup, base + 1),
                                    trackIndex, juce::MidiMessage::noteOff (midiChannel, key)));
        }
    };

    // The track's MIDI events (controllers, programs, pitch), with the program they set at tick 0.
    int programAtZero = -1;
    // Must run before the track's own program is considered, since it fills in programAtZero.
    const auto appendEvents = [&] (int fileTrack, int midiChannel)
    {
        int place = 0;

        for (const auto& event : shape.midiEvents)
        {
            // Counts every child, also those skipped below, so the keys follow tree order across
            // all tracks.
            const int here = place++;

            if (! event.hasType (IDs::MIDI_EVENT) || (int) event.getProperty (IDs::c, -1) != trackIndex)
                continue;

            // Starts before 0 count as tick 0, and with several program changes there the last in
            // tree order is remembered.
            if (event.getProperty (IDs::eventType).toString() == "programChange"
                && beatsToTicks (juce::jmax (0.0, (double) event.getProperty (IDs::s, 0.0))) == 0)
                programAtZero = juce::jlimit (0, 127, (int) event.getProperty (IDs::value, 0));

            std::vector<MidiExportEvent> record;
            // The counter only serves the call; the sort key is made from the event's place
            // instead.
            juce::uint64 counter = 0;
            appendMidiEventRecord (record, counter, event, midiChannel);

            for (const auto& r : record)
                out.push_back (eventOf (r.tick, orderOf (fileTrack, r.priority, eventGroup, (juce::uint64) here),
                                        trackIndex, r.message));
        }
    };

    // The single-track layout: every part goes to file track 0, and the channel alone tells tracks
    // apart.
    if (! shape.separateTracks)
    {
        // Without a mapped channel the index is used, held to 0..15, with 9 moved to 10 to stay
        // off the drum channel. Index 9 thus plays on MIDI channel 11 and index 20 on 16; a mapped
        // 9 is kept.
        int channel = juce::jlimit (0, 15, trackIndex);
        if (const auto found = shape.channels.find (trackIndex); found != shape.channels.end())
            channel = found->second;
        else if (channel == 9)
            channel = 10;

        if (trackIndex >= 0 && ! project.getTracks().isAudioTrackIndex (trackIndex))
            appendEvents (0, midiChannelOf (channel));

        int place = 0;

        for (const auto& track : shape.mixer)
        {
            const int here = place++;

            if (! track.hasType (IDs::TRACK) || isAudioTrack (track) || ! track.hasProperty (IDs::midiProgram)
                || (int) track.getProperty (IDs::index, -1) != trackIndex || trackIndex < 0
                || playsDrumKitOffDrumChannel (track, channel))
                continue;

            const int program = juce::jlimit (0, 127, (int) track.getProperty (IDs::midiProgram));

            // Left out when an event already sets the same program at tick 0. Otherwise it is
            // added, and at equal priority its group sorts it after the track's events.
            if (program != programAtZero)
                out.push_back (eventOf (0, orderOf (0, MidiExportPriority::programChange, programGroup, (juce::uint64) here),
                                        trackIndex, juce::MidiMessage::programChange (midiChannelOf (channel), program)));
        }

        // Notes are written even when no mixer track has this index, unlike in the layout below.
        appendNotes (0, midiChannelOf (channel));
        return;
    }

    // With separate tracks, a track that has no notes, or only muted ones, gets no name, events or
    // program.
    if (trackIndex < 0 || notes.empty())
        return;

    int rank = 0;

    for (const auto& track : midiTracksInFileOrder (shape.mixer))
    {
        // Every MIDI track takes a number, even one that writes nothing: if the second of three is
        // empty, the others stay 1 and 3. A track that gains or loses its notes therefore leaves
        // the keys of the others valid. A changed track order makes sameSongAs fail and renumbers
        // everything.
        const int fileTrack = ++rank; // the tempo track is the file's first

        if ((int) track.getProperty (IDs::index, -1) != trackIndex)
            continue;

        int channel = juce::jmin (trackIndex, 15);
        if (const auto found = shape.channels.find (trackIndex); found != shape.channels.end())
            channel = found->second;

        // Applies to a mapped channel too: only a drum track may stay on 9.
        if (channel == 9 && ! isDrumTrack (track))
            channel = 10;

        const int midiChannel = midiChannelOf (channel);
        // The text does not matter, since eventOf keeps just the type. The event marks that this
        // file track exists, for countFileTracks.
        out.push_back (eventOf (0, orderOf (fileTrack, MidiExportPriority::meta, metaGroup, 0), trackIndex,
                                juce::MidiMessage::textMetaEvent (3, "name")));
        // Reset because several tracks may share this index, and one file track's program says
        // nothing about the next.
        programAtZero = -1;
        appendEvents (fileTrack, midiChannel);

        if (track.hasProperty (IDs::midiProgram) && ! playsDrumKitOffDrumChannel (track, channel))
        {
            const int program = juce::jlimit (0, 127, (int) track.getProperty (IDs::midiProgram));

            if (program != programAtZero)
                out.push_back (eventOf (0, orderOf (fileTrack, MidiExportPriority::programChange, programGroup, 0),
                                        trackIndex, juce::MidiMessage::programChange (midiChannel, program)));
        }

        appendNotes (fileTrack, midiChannel);
    }
}

//==============================================================================
void SongMidiParts::rebuildAll()
{
    // Starts from the project alone and discards the kept list, so it is also the way out whenever
    // rebuildTracks cannot update in place.
    shape = readShape();
    notesByTrack.clear();

    int place = 0;
    for (const auto& node : shape.notes)
    {
        // The place is the position among all children, whatever their type.
        const int here = place++;

        if (node.hasType (IDs::NOTE))
            notesByTrack[(int) node.getProperty (IDs::c, 0)].emplace_back (node, here);
    }

    // Later notes are numbered from here, which sorts them after every note built now.
    nextPlace = place;
    // A set, so an index named by notes, tracks and events alike is built once.
    std::set<int> parts { tempoPart };

    for (const auto& entry : notesByTrack)
        parts.insert (entry.first);

    for (const auto& track : shape.mixer)
        if (track.hasType (IDs::TRACK))
            parts.insert ((int) track.getProperty (IDs::index, -1));

    for (const auto& event : shape.midiEvents)
        parts.insert ((int) event.getProperty (IDs::c, -1));

    events.clear();
    for (const int part : parts)
        buildPart (part, events);

    std::sort (events.begin(), events.end(), playsBefore);
    countFileTracks();
    built = true;
    lastWhole = true;
}

// The caller names the tracks whose notes or events were edited or deleted; appended notes and
// changed track settings are found here. Deletions on a track that is not named are not looked
// for, and the count check below notices them only when the total falls short.
void SongMidiParts::rebuildTracks (const std::vector<int>& trackIndices)
{
    // Read before anything is changed, so the kept shape can still be compared.
    auto now = readShape();

    if (! built || ! now.sameSongAs (shape))
    {
        rebuildAll();
        return;
    }

    std::vector<int> parts (trackIndices);

    // A note deleted since leaves its track's part; the others keep their places, which still
    // order them as their new positions do.
    int removed = 0;

    for (const int track : trackIndices)
    {
        if (const auto found = notesByTrack.find (track); found != notesByTrack.end())
        {
            auto& entries = found->second;
            // A deleted note no longer has the NOTES node as its parent; the reference held here
            // keeps it alive for this test.
            const auto gone = std::remove_if (entries.begin(), entries.end(), [&now] (const auto& entry)
                                              { return entry.first.getParent() != now.notes; });
            removed += (int) (entries.end() - gone);
            entries.erase (gone, entries.end());
        }
    }

    // What is left of the children beyond the built ones that stayed came after all of them.
    const int appended = now.noteCount - (shape.noteCount - removed);

    // More children vanished than the named tracks account for, so the kept notes no longer match
    // the tree.
    if (appended < 0)
    {
        rebuildAll();
        return;
    }

    for (int child = now.noteCount - appended; child < now.noteCount; ++child)
    {
        const auto node = now.notes.getChild (child);

        if (! node.hasType (IDs::NOTE))
        {
            rebuildAll();
            return;
        }

        notesByTrack[(int) node.getProperty (IDs::c, 0)].emplace_back (node, nextPlace++);
        // The note's track is rebuilt even if the caller did not name it.
        parts.push_back (node.getProperty (IDs::c, 0));
    }

    for (const auto& [index, signature] : now.trackSignatures)
    {
        const auto before = shape.trackSignatures.find (index);
        if (before == shape.trackSignatures.end() || before->second != signature)
            parts.push_back (index);
    }

    // A track that has gone is rebuilt as well, which replaces its old events with whatever its
    // index still yields.
    for (const auto& [index, signature] : shape.trackSignatures)
        if (now.trackSignatures.count (index) == 0)
            parts.push_back (index);

    // mergeReplacing searches this list by bisection, so it must be sorted; removing duplicates
    // keeps a part from being built twice. The tempo is taken out because a new bpm already led to
    // a full rebuild.
    std::sort (parts.begin(), parts.end());
    parts.erase (std::unique (parts.begin(), parts.end()), parts.end());
    parts.erase (std::remove (parts.begin(), parts.end(), tempoPart), parts.end());
    // Only now, as the comparisons above need the old shape and buildPart reads the new one.
    shape = std::move (now);

    std::vector<SongMidiEvent> replacement;
    for (const int part : parts)
        buildPart (part, replacement);

    std::sort (replacement.begin(), replacement.end(), playsBefore);
    mergeReplacing (parts, replacement);
    countFileTracks();
    lastWhole = false;
}

// Merges in one pass and keeps the order, given that both event lists are sorted by playsBefore.
// Old events of the given parts are dropped: with kept ticks 0 and 960 and a replacement at 480,
// the result is 0, 480, 960.
void SongMidiParts::mergeReplacing (const std::vector<int>& parts, std::vector<SongMidiEvent>& replacement)
{
    std::vector<SongMidiEvent> merged;
    merged.reserve (events.size() + replacement.size());

    const auto kept = [&parts] (const SongMidiEvent& e) { return ! std::binary_search (parts.begin(), parts.end(), e.part); };
    auto next = replacement.begin();

    for (const auto& event : events)
    {
        if (! kept (event))
            continue;

        // On an equal tick and key the kept event goes first.
        while (next != replacement.end() && playsBefore (*next, event))
            merged.push_back (*next++);

        merged.push_back (event);
    }

    // Whatever sorts after the last kept event, or everything if none was kept.
    merged.insert (merged.end(), next, replacement.end());
    events.swap (merged);
}

void SongMidiParts::countFileTracks()
{
    // The tempo track counts as one, and is the only one in the single-track layout. With separate
    // tracks each name event adds one, so three written tracks give 4.
    fileTracks = 1;

    if (shape.separateTracks)
        for (const auto& event : events)
            fileTracks += (event.size == 0 && event.part != tempoPart) ? 1 : 0;
}
} // namespace Project
