/*
 * Turns small projects into MIDI files and compares the events, tick by tick, with the expected
 * ones. Helpers put notes and events straight into the tree, without undo or limits, so
 * out-of-range values reach the exporter, which has to limit them. Two forms are covered: a single
 * track holding everything, and one track per project track, which buildMidiSequences gives once
 * takes exist. The channel map, muted clips, the file for one take and the tempo are checked on
 * their own.
 */
#include "project/Identifiers.h"
#include "project/MidiExport.h"
#include "project/ProjectState.h"

#include <gtest/gtest.h>

namespace IDs = Project::IDs;

namespace
{
// Returns the node already in the tree. ValueTree handles share their data, so a caller can still
// add a property, as the muted clip test does with clipId.
juce::ValueTree
addNote (Project::ProjectState& state, int pitch, double start, double length, int velocity, int track)
{
    juce::ValueTree note (IDs::NOTE);
    note.setProperty (IDs::n, pitch, nullptr);
    note.setProperty (IDs::s, start, nullptr);
    note.setProperty (IDs::l, length, nullptr);
    note.setProperty (IDs::v, velocity, nullptr);
    note.setProperty (IDs::c, track, nullptr);
    state.tree.getChildWithName (IDs::NOTES).appendChild (note, nullptr);
    return note;
}

void addEvent (
    Project::ProjectState& state, const char* type, double beat, int track, int controller, int value)
{
    juce::ValueTree event (IDs::MIDI_EVENT);
    event.setProperty (IDs::eventType, type, nullptr);
    event.setProperty (IDs::s, beat, nullptr);
    event.setProperty (IDs::c, track, nullptr);
    event.setProperty (IDs::controller, controller, nullptr);
    event.setProperty (IDs::value, value, nullptr);
    state.tree.getChildWithName (IDs::MIDI_EVENTS).appendChild (event, nullptr);
}

// The pointer pair selects the vector's range constructor, which copies the bytes before the
// stream that owns them is destroyed.
std::vector<juce::uint8> fileBytes (const juce::MidiFile& midi)
{
    juce::MemoryOutputStream out;
    EXPECT_TRUE (midi.writeTo (out, 1));
    auto* data = static_cast<const juce::uint8*> (out.getData());
    return { data, data + out.getDataSize() };
}

juce::String hex (const char* text) { return juce::String::toHexString (text, (int) strlen (text), 0); }

// Each event of a track as "tick:hex bytes", to compare orderings at a glance.
juce::StringArray describe (const juce::MidiMessageSequence& sequence)
{
    juce::StringArray lines;
    for (const auto* holder : sequence)
        lines.add (
            juce::String (juce::roundToInt (holder->message.getTimeStamp())) + ":"
            + juce::String::toHexString (holder->message.getRawData(), holder->message.getRawDataSize(), 0));
    return lines;
}

TEST (MidiExport, OneNoteProjectGivesExactlyTheseBytes)
{
    Project::ProjectState state;
    addNote (state, 60, 0.0, 1.0, 100, 0);

    // Comparing the whole file pins the header, the delta times and the event order at once, so an
    // extra event or a changed order fails here.
    const std::vector<juce::uint8> expected{
        'M',  'T',  'h',  'd',  0,    0, 0, 6,  0,    1,    0,    1,    0x03, 0xC0, // format 1, one track,
                                                                                    // 960 per quarter
        'M',  'T',  'r',  'k',  0,    0, 0, 20, 0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, // 120 BPM
        0x00, 0x90, 0x3C, 0x64,       // note-on, channel of track 0
        0x87, 0x40, 0x80, 0x3C, 0x00, // 960 ticks later, note-off
        0x00, 0xFF, 0x2F, 0x00,
    };
    EXPECT_EQ (fileBytes (state.getMidiFiles().buildSingleTrackMidiFile()), expected);
    EXPECT_EQ (fileBytes (state.getMidiFiles().buildMidiSequences()), expected); // no takes: the same file
}

TEST (MidiExport, SingleTrackOrderAtOneTick)
{
    Project::ProjectState state;
    // 100 BPM is 600000 microseconds per quarter note, 0927c0 in hex, in the tempo event expected
    // below.
    state.getGeneration().setGenerationBpm (100.0);
    state.getTracks().getTrack (1).setProperty (IDs::midiProgram, 33, nullptr);
    addNote (state, 62, 0.0, 0.5, 300, 1); // velocity above 127
    addNote (state, 62, 0.5, -1.0, 0, 1);  // no length, velocity 0: still ends a tick later
    addEvent (state, "pitchWheel", 0.5, 1, 0, 20000);
    addEvent (state, "cc", 0.5, 1, 32, 3);
    addEvent (state, "programChange", 0.0, 1, 0, 33); // same as midiProgram: written once
    addEvent (state, "aftertouch", 0.0, 1, 0, 1);     // unknown: left out

    const auto midi = state.getMidiFiles().buildSingleTrackMidiFile();
    ASSERT_EQ (midi.getNumTracks(), 1);
    // Ticks are beats times 960, so 0.5 is tick 480. There the controller comes first, then pitch
    // wheel, note-off and note-on. The note-off must precede the note-on of the same pitch, or it
    // would end the new note at once. Velocity 300 and pitch wheel 20000 are limited to 127 and
    // 16383.
    EXPECT_EQ (describe (*midi.getTrack (0)),
               juce::StringArray ({ "0:ff51030927c0",
                                    "0:c121",
                                    "0:913e7f",
                                    "480:b12003",
                                    "480:e17f7f",
                                    "480:813e00",
                                    "480:913e00",
                                    "481:813e00" }));
}

TEST (MidiExport, ProgramAtZeroFromAnEventIsOverriddenByTheTrackProgram)
{
    Project::ProjectState state;
    state.getTracks().getTrack (0).setProperty (IDs::midiProgram, 33, nullptr);
    addEvent (state, "programChange", 0.0, 0, 0, 5);
    addNote (state, 60, 0.0, 1.0, 100, 0);

    // Both program changes are kept at tick 0, the event's 5 first and the track's 33 last, so a
    // player ends up on 33.
    EXPECT_EQ (describe (*state.getMidiFiles().buildSingleTrackMidiFile().getTrack (0)),
               juce::StringArray ({ "0:ff510307a120", "0:c005", "0:c021", "0:903c64", "960:803c00" }));
}

// A track that names the kit and sits on a melodic channel keeps the kit: its file program is not
// written there, in either form of the file; the same program on the drum channel is.
TEST (MidiExport, ADrumKitOffTheDrumChannelGetsNoProgramChange)
{
    for (const bool withTakes : { false, true })
    {
        SCOPED_TRACE (withTakes ? "per track" : "single track");
        Project::ProjectState state;
        // A take on track 3 is enough to make buildMidiSequences give the form with one track per
        // project track.
        if (withTakes)
            state.getTakes().getMap()[3].takes.resize (1);

        for (const auto& [track, channel] : { std::pair (0, 9), std::pair (1, 2) })
        {
            state.getTracks().getTrack (track).setProperty (IDs::name,
                                                            track == 0 ? "Drums" : "Drums Copy",
                                                            nullptr);
            state.getTracks().getTrack (track).setProperty (IDs::midiChannel, channel, nullptr);
            state.getTracks().getTrack (track).setProperty (IDs::instrumentId,
                                                            track == 0 ? "gm_program:0" : "midi:drums",
                                                            nullptr);
            state.getTracks().getTrack (track).setProperty (IDs::midiProgram, 0, nullptr);
            addNote (state, 36, 0.0, 1.0, 100, track);
        }

        const auto midi = withTakes ? state.getMidiFiles().buildMidiSequences() : state.getMidiFiles().buildSingleTrackMidiFile();
        juce::StringArray programChanges;
        for (int t = 0; t < midi.getNumTracks(); ++t)
            for (const auto* holder : *midi.getTrack (t))
                if (holder->message.isProgramChange())
                    programChanges.add (juce::String (holder->message.getChannel()));

        // The stored channel counts from 0 and getChannel from 1, so the one program change
        // expected, for channel 9, reads 10. Track 1 on channel 2 gets none.
        EXPECT_EQ (programChanges.joinIntoString (" "), juce::String ("10"));
    }
}

TEST (MidiExport, ChannelMapSkipsTheDrumChannelForMelodicTracks)
{
    Project::ProjectState state;
    auto mixer = state.getMixerNode();
    mixer.removeAllChildren (nullptr);

    for (int i = 0; i < 16; ++i)
    {
        juce::ValueTree track (IDs::TRACK);
        // With no name and no stored channel, a track counts as melodic and takes a free channel.
        track.setProperty (IDs::index, i, nullptr);
        mixer.appendChild (track, nullptr);
    }

    auto channels = state.getMidiFiles().buildTrackChannelMap();
    for (int i = 0; i < 16; ++i)
    {
        SCOPED_TRACE (i);
        // Tracks 0 to 8 get their own number and 9 to 14 move up one to step over channel 9. These
        // use up the 15 melodic channels, so track 15 falls back to 0.
        EXPECT_EQ (channels.at (i), i < 9 ? i : (i < 15 ? i + 1 : 0));
    }

    // A melodic track stored on 9 moves off it; a drum track goes to 9 even when it is taken.
    mixer.removeAllChildren (nullptr);
    // A channel of -1 means that none is stored. Bass holds 1, so Piano moves to 0, and both drum
    // tracks share 9.
    const std::pair<const char*, int> tracks[] = { { "Piano", 9 },
                                                   { "Drums", -1 },
                                                   { "Drum Kit", 9 },
                                                   { "Bass", 1 } };
    for (int i = 0; i < 4; ++i)
    {
        juce::ValueTree track (IDs::TRACK);
        track.setProperty (IDs::index, i, nullptr);
        track.setProperty (IDs::name, tracks[i].first, nullptr);
        if (tracks[i].second >= 0)
            track.setProperty (IDs::midiChannel, tracks[i].second, nullptr);
        mixer.appendChild (track, nullptr);
    }
    channels = state.getMidiFiles().buildTrackChannelMap();
    EXPECT_EQ (channels, (Project::TrackChannelMap{ { 0, 0 }, { 1, 9 }, { 2, 9 }, { 3, 1 } }));
}

TEST (MidiExport, PerTrackFormWhenTakesExist)
{
    Project::ProjectState state;
    state.getTakes().getMap()[1].takes.resize (2);
    // The take suffix is dropped from the exported name, which becomes Bass.
    state.getTracks().getTrack (1).setProperty (IDs::name, "Bass_take_2", nullptr);
    state.getTracks().getTrack (3).removeProperty (IDs::name, nullptr);
    state.getTracks().getTrack (2).setProperty (IDs::midiChannel, 9, nullptr); // melodic on the drum channel
    addNote (state, 40, 1.0, 1.0, 90, 1);
    addNote (state, 41, 2.0, 1.0, 90, 3);
    addNote (state, 42, 0.0, 1.0, 90, 2);
    addNote (state, 43, 0.0, 1.0, 90, 7);   // no such track: dropped
    addEvent (state, "cc", 0.0, 0, 7, 100); // track 0 has no notes: no output track

    const auto midi = state.getMidiFiles().buildMidiSequences();
    // One tempo track plus tracks 1, 2 and 3. Track 2 leaves the drum channel for channel 2, and
    // track 3, with no name, is called Track 4 from its index plus one.
    ASSERT_EQ (midi.getNumTracks(), 4);
    EXPECT_EQ (describe (*midi.getTrack (0)), juce::StringArray ({ "0:ff510307a120" }));
    EXPECT_EQ (describe (*midi.getTrack (1)).joinIntoString (" "),
               "0:ff0304" + hex ("Bass") + " 960:91285a 1920:812800");
    EXPECT_EQ (describe (*midi.getTrack (2)).joinIntoString (" "),
               "0:ff0307" + hex ("Track 3") + " 0:922a5a 960:822a00");
    EXPECT_EQ (describe (*midi.getTrack (3)).joinIntoString (" "),
               "0:ff0307" + hex ("Track 4") + " 1920:93295a 2880:832900");
}

TEST (MidiExport, TakeFileForAuditioning)
{
    Project::ProjectState state;
    EXPECT_EQ (state.getMidiFiles().buildTakeMidiFile (1, 1).getNumTracks(), 0);

    Project::TrackTakes takes;
    takes.displayName = " Lead ";
    takes.takes.resize (1);
    // The values are pitch, start, length and velocity. The first note's pitch 200 is limited to
    // 127, its velocity raised from 0 to 1, and its end set one tick after tick 960; the second
    // plays from 1920 to 2400 with velocity 127.
    takes.takes[0].notes = { { 200, 1.0, 0.0, 0 }, { 64, 2.0, 0.5, 300 } };
    takes.takes[0].midiProgram = 130;
    state.getTakes().getMap()[2] = takes;

    // The set holds a single take, number 1, so asking for number 2 gives a file without tracks,
    // as a track without takes does.
    EXPECT_EQ (state.getMidiFiles().buildTakeMidiFile (2, 2).getNumTracks(), 0);
    const auto midi = state.getMidiFiles().buildTakeMidiFile (2, 1);
    ASSERT_EQ (midi.getNumTracks(), 2);
    // Channel of track 2, program limited to 127, a zero-length silent note made audible.
    EXPECT_EQ (describe (*midi.getTrack (1)).joinIntoString (" "),
               "0:ff0304" + hex ("Lead") + " 0:c27f 960:927f01 961:827f00 1920:92407f 2400:824000");
}

TEST (MidiExport, NotesInMutedClipsAreLeftOut)
{
    Project::ProjectState state;
    juce::ValueTree clips (IDs::MIDI_CLIPS);
    juce::ValueTree muted (IDs::MIDI_CLIP);
    muted.setProperty (IDs::clipId, "m", nullptr);
    muted.setProperty (IDs::startBeats, 4.0, nullptr);
    muted.setProperty (IDs::endBeats, 8.0, nullptr);
    muted.setProperty (IDs::clipMuted, true, nullptr);
    clips.appendChild (muted, nullptr);
    state.getTracks().getTrack (0).appendChild (clips, nullptr);

    addNote (state, 60, 0.0, 1.0, 100, 0);
    // This note has no clipId, so it belongs to the clip by position, between beats 4 and 8. The
    // next one lies outside that span and is tied to the clip by its id.
    addNote (state, 61, 4.0, 1.0, 100, 0);                                         // inside the muted clip
    addNote (state, 62, 9.0, 1.0, 100, 0).setProperty (IDs::clipId, "m", nullptr); // pinned to it
    addNote (state, 63, 5.0, 1.0, 100, 1);                                         // another track
    state.getTracks().getTrack (0).setProperty (IDs::mute, true, nullptr); // track mute is not read here

    const auto midi = state.getMidiFiles().buildSingleTrackMidiFile();
    juce::StringArray pitches;
    // The argument makes note-ons of velocity 0 count too.
    for (const auto* holder : *midi.getTrack (0))
        if (holder->message.isNoteOn (true))
            pitches.add (juce::String (holder->message.getNoteNumber()));
    EXPECT_EQ (pitches, juce::StringArray ({ "60", "63" }));
}

TEST (MidiExport, Tempo)
{
    struct Case
    {
        juce::var stored;
        double bpm;
    };
    // A stored tempo of 20 is out of range and gives way to the fallback of 120, while text is
    // converted to a number. A void value stands for nothing stored.
    const Case cases[] = { { 20.0, 120.0 }, { 320.0, 320.0 }, { "90.5", 90.5 }, { juce::var(), 120.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bpm);
        Project::ProjectState state;
        if (!c.stored.isVoid())
            state.tree.getChildWithName (IDs::GENERATION).setProperty (IDs::bpm, c.stored, nullptr);
        EXPECT_EQ (state.getGeneration().getBpm (120.0), c.bpm);
    }

    Project::ProjectState state;
    // The fallback has limits of its own: 10 is raised to 30 and 500 lowered to 300, although a
    // stored 320 was accepted above. A fallback of 0 gives 120.
    EXPECT_EQ (state.getGeneration().getBpm (0.0), 120.0);
    EXPECT_EQ (state.getGeneration().getBpm (10.0), 30.0);
    EXPECT_EQ (state.getGeneration().getBpm (500.0), 300.0);
    EXPECT_EQ (Project::beatsToTicks (0.00052083), 0); // 0.49999 ticks
    EXPECT_EQ (Project::beatsToTicks (0.0015625), 2);  // 1.5 ticks: halves round away from zero
    // A negative beat is held at tick 0 and does not give a negative time.
    EXPECT_EQ (Project::beatsToTicks (-3.0), 0);
}
} // namespace
