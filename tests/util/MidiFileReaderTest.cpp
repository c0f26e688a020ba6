/*
 * Builds Standard MIDI Files in memory, reads them with util::readMidiFile and compares tracks,
 * time format and events with expected text or with what juce::MidiFile itself reads. The reader
 * returns an empty string on success and otherwise the reason for the refusal, leaving the
 * MidiFile without tracks. Note order and matching are checked through a compact text form of a
 * track; dropped or altered events are checked through their raw bytes.
 */
#include "util/MidiFileReader.h"

#include "support/SmfBytes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using testsupport::SmfEvent;
using testsupport::smfNoteOff;
using testsupport::smfNoteOn;

namespace
{
// The stream refers to the caller's bytes without copying them, which holds because it is used up
// before this function returns.
juce::String read (const juce::MemoryBlock& bytes, juce::MidiFile& midi)
{
    juce::MemoryInputStream in (bytes, false);
    return util::readMidiFile (in, midi);
}

/** The note events of a track as text, in order: "+60/100@96" for a note-on, "-60@96" for a note-off,
    and for a note-on the tick of its matched note-off ("~98", "~?" when none). */
juce::String notesOf (const juce::MidiMessageSequence& track)
{
    juce::StringArray out;
    for (const auto* holder : track)
    {
        // JUCE counts a note-on of velocity 0 as a note-off by default, so such an event would
        // appear here with "-". Channels are left out of the text: a note on channel 3 looks like
        // one on channel 1.
        const auto& m = holder->message;
        const auto tick = juce::String ((int) m.getTimeStamp());
        if (m.isNoteOn())
            out.add ("+" + juce::String (m.getNoteNumber()) + "/" + juce::String (m.getVelocity()) + "@"
                     + tick + "~"
                     + (holder->noteOffObject != nullptr
                            ? juce::String ((int) holder->noteOffObject->message.getTimeStamp())
                            : juce::String ("?")));
        else if (m.isNoteOff())
            out.add ("-" + juce::String (m.getNoteNumber()) + "@" + tick);
    }
    return out.joinIntoString (" ");
}

// A note that starts and ends at tick 96, the case in which the order of the two events decides
// whether it ends at all. Several tests use it and expect "+60/100@96~96 -60@96".
const std::vector<SmfEvent> shortNote{ smfNoteOn (96, 60, 100), smfNoteOff (96, 60) };
} // namespace

TEST (MidiFileReader, ANoteWhoseOnAndOffShareATickEndsAndARestartSoundsAgain)
{
    struct Case
    {
        const char* what;
        std::vector<SmfEvent> events;
        const char* expected;
    };
    // Within one tick, the end of a note begun earlier goes first, but the end of a note begun at
    // that tick stays behind its start. In the last row tick 96 has on 60, off 64, off 60: key 64
    // has sounded since 0, so its end moves to the front, while off 60 stays after on 60. Sorting
    // all ends to the front would break the rows with on and off at one tick.
    const Case cases[] = {
        { "a short note", { smfNoteOn (96, 60, 100), smfNoteOff (98, 60) }, "+60/100@96~98 -60@98" },
        { "on and off at one tick", shortNote, "+60/100@96~96 -60@96" },
        { "on, off, on at one tick",
          { smfNoteOn (96, 60, 100), smfNoteOff (96, 60), smfNoteOn (96, 60, 80), smfNoteOff (384, 60) },
          "+60/100@96~96 -60@96 +60/80@96~384 -60@384" },
        { "the same at tick 0",
          { smfNoteOn (0, 60, 100), smfNoteOff (0, 60), smfNoteOn (0, 60, 80), smfNoteOff (384, 60) },
          "+60/100@0~0 -60@0 +60/80@0~384 -60@384" },
        // A note that ends where the next one of its key starts: the end goes first, whichever way the
        // file has them, so the second note sounds its whole length.
        { "restart written off first",
          { smfNoteOn (0, 60, 100), smfNoteOff (96, 60), smfNoteOn (96, 60, 90), smfNoteOff (192, 60) },
          "+60/100@0~96 -60@96 +60/90@96~192 -60@192" },
        { "restart written on first",
          { smfNoteOn (0, 60, 100), smfNoteOn (96, 60, 90), smfNoteOff (96, 60), smfNoteOff (192, 60) },
          "+60/100@0~96 -60@96 +60/90@96~192 -60@192" },
        { "other keys and channels keep their order",
          { smfNoteOn (0, 64, 100),
            smfNoteOn (96, 60, 100),
            smfNoteOff (96, 64),
            smfNoteOff (96, 60),
            smfNoteOn (96, 60, 70, 3),
            smfNoteOff (120, 60, 3) },
          "+64/100@0~96 -64@96 +60/100@96~96 -60@96 +60/70@96~120 -60@120" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::MidiFile midi;
        // Asserted, because the track is dereferenced below. The arguments are format 0, 192 ticks
        // per quarter note and a single track.
        ASSERT_EQ (read (testsupport::smfBytes (0, 192, { c.events }), midi), juce::String());
        ASSERT_EQ (midi.getNumTracks(), 1);
        EXPECT_EQ (midi.getTimeFormat(), 192);
        EXPECT_EQ (notesOf (*midi.getTrack (0)), c.expected);
    }
}

TEST (MidiFileReader, BytesAfterTheDeclaredTracksAreIgnored)
{
    const auto one = testsupport::smfBytes (0, 192, { shortNote });
    const auto two = testsupport::smfBytes (1, 480, { { testsupport::smfTempo (0, 90) }, shortNote });

    // The first header declares one track, so the second file, starting right after it, must add
    // neither a track nor an error.
    juce::MemoryBlock joined (one);
    joined.append (one.getData(), one.getSize());
    juce::MemoryBlock tagged (two);
    tagged.append ("TAG trailing bytes of a tagger", 30);
    // Starts as a bare header without tracks. The unknown chunk appended next is a four-byte id,
    // the length 2 as four big-endian bytes, and two bytes of data, ten in all.
    juce::MemoryBlock alien (testsupport::smfBytes (1, 480, {}));
    alien.append ("XYZW\0\0\0\2ab", 10); // a chunk of an unknown kind among the tracks
    const auto tracks = testsupport::smfBytes (1, 480, { { testsupport::smfTempo (0, 90) }, shortNote });
    // Skips the file header, whose id, length and data take 4 + 4 + 6 = 14 bytes, so only the
    // track chunks are appended.
    alien.append (static_cast<const char*> (tracks.getData()) + 14, tracks.getSize() - 14);
    // The header counts the two tracks that follow the unknown chunk.
    static_cast<char*> (alien.getData())[11] = 2;

    // The two numbers are the track count and the division expected from the reader.
    const std::tuple<const char*, const juce::MemoryBlock*, int, int> cases[] = {
        { "two format-0 files joined", &joined, 1, 192 },
        { "a format-1 file with a tag after it", &tagged, 2, 480 },
        { "a chunk of another kind between the tracks", &alien, 2, 480 },
    };

    for (const auto& [what, bytes, trackCount, division] : cases)
    {
        SCOPED_TRACE (what);
        juce::MidiFile midi;
        ASSERT_EQ (read (*bytes, midi), juce::String());
        ASSERT_EQ (midi.getNumTracks(), trackCount);
        EXPECT_EQ (midi.getTimeFormat(), division);
        // The note track is the last one; in the format-1 files a tempo track stands before it.
        EXPECT_EQ (notesOf (*midi.getTrack (trackCount - 1)), "+60/100@96~96 -60@96");

        juce::MidiFile framework;
        juce::MemoryInputStream in (*bytes, false);
        // Shows that these inputs really go beyond what juce::MidiFile accepts. If it began to
        // accept them, this line would report it.
        EXPECT_FALSE (framework.readFrom (in)) << "the framework refuses what follows the tracks";
    }
}

TEST (MidiFileReader, ARefusedFileSaysWhy)
{
    const auto file = testsupport::smfBytes (1, 480, { shortNote, shortNote });
    // Five bytes fewer leave the second track shorter than its chunk declares. Twenty fewer, in
    // the next line, remove that chunk entirely: 8 bytes of id and length and 12 of events.
    juce::MemoryBlock cut (file.getData(), file.getSize() - 5);
    juce::MemoryBlock missingTrack (file.getData(), file.getSize() - 20);
    auto formatZeroTwoTracks = testsupport::smfBytes (0, 480, { shortNote, shortNote });
    auto unknownFormat = testsupport::smfBytes (1, 480, { shortNote });
    // Bytes 8 and 9 hold the format in big-endian order, so this changes format 1 into 7.
    static_cast<char*> (unknownFormat.getData())[9] = 7;
    const juce::MemoryBlock notMidi ("RIFF....WAVEfmt ", 16);
    // The header declares six bytes of data, but just two of them, the format, are present.
    const juce::MemoryBlock header ("MThd\0\0\0\6\0\1", 10);
    auto tooLarge = testsupport::smfBytes (1, 480, { shortNote });
    // One byte over the limit of 16777216. The valid file stays at the front and zeros follow, so
    // the size is the reason expected.
    tooLarge.setSize (16 * 1024 * 1024 + 1, true);

    const std::pair<const juce::MemoryBlock*, const char*> cases[] = {
        { &cut, "track 2 of 2 is cut short" },
        { &missingTrack, "the file ends after 1 of its 2 tracks" },
        { &formatZeroTwoTracks, "a format-0 file must hold one track, this one declares 2" },
        { &unknownFormat, "unknown file format 7" },
        { &notMidi, "not a Standard MIDI File (no \"MThd\" header)" },
        { &header, "the header is cut short" },
        { &tooLarge, "larger than 16 MiB" },
    };

    for (const auto& [bytes, reason] : cases)
    {
        SCOPED_TRACE (reason);
        juce::MidiFile midi;
        // The track added beforehand must be gone afterwards, which shows that a refusal clears
        // the target and does not merely leave it untouched.
        midi.addTrack ({});
        EXPECT_EQ (read (*bytes, midi), reason);
        EXPECT_EQ (midi.getNumTracks(), 0) << "nothing half-read is left behind";
    }

    testsupport::TempFolder temp;
    juce::MidiFile midi;
    // The overload that takes a file reports a missing path and a folder separately, before there
    // is any content to judge.
    EXPECT_EQ (util::readMidiFile (temp.getChildFile ("none.mid"), midi), "file not found");
    EXPECT_EQ (util::readMidiFile (temp.getFolder(), midi), "a folder, not a file");
}

// A channel event is taken at its fixed length even when a data byte has its top bit set. Reading
// such a byte as a new status would shift everything after it, and the good notes in between would
// be lost.
TEST (MidiFileReader, EventsWithDataBytesAbove127AreLeftOutSaveNoteVelocitiesAndSmpteDivisionsKept)
{
    // A note-on of key 0xff, a note-off of key 0x81 and a controller value of 0x90, between good notes;
    // then a note whose velocities are 0xcc, which plays at full velocity, and one of key 0xff that does not.
    const juce::uint8 events[] = { 0x00, 0x90, 60, 100, 0x00, 0x9f, 0xff, 0x40, 0x10, 0x80, 60, 0,
                                   0x00, 0x81, 0x81, 0x00, 0x00, 0xb0, 7, 0x90, 0x00, 0x90, 62, 90,
                                   0x10, 0x80, 62, 0, 0x00, 0x90, 64, 0xcc, 0x10, 0x80, 64, 0xcc,
                                   0x00, 0x90, 0xff, 0xcc, 0x00, 0xff, 0x2f, 0x00 };

    // 480 is ticks per quarter note. In 0xe728 the top bit marks SMPTE time: the high byte 0xe7 is
    // -25 as a signed number, for 25 frames a second, and 0x28 is 40 subframes.
    for (const juce::uint16 division : { (juce::uint16) 480, (juce::uint16) 0xe728 })
    {
        SCOPED_TRACE (division);
        juce::MemoryOutputStream out;
        out.write ("MThd", 4);
        out.writeIntBigEndian (6);
        out.writeShortBigEndian (0);
        out.writeShortBigEndian (1);
        out.writeShortBigEndian ((short) division);
        out.write ("MTrk", 4);
        out.writeIntBigEndian ((int) sizeof (events));
        out.write (events, sizeof (events));

        juce::MidiFile midi;
        ASSERT_EQ (read (out.getMemoryBlock(), midi), "");
        // getTimeFormat returns a signed short, so 0xe728 arrives as a negative number and needs
        // the cast to compare equal.
        EXPECT_EQ ((juce::uint16) midi.getTimeFormat(), division);

        juce::StringArray kept;
        for (const auto* e : *midi.getTrack (0))
            kept.add (juce::String::toHexString (e->message.getRawData(), e->message.getRawDataSize()));

        // In hex, "90 3c 64" is key 60 at velocity 100. The four events with a bad key or
        // controller value are missing, while the velocities 0xcc of key 64 have become 7f, the
        // maximum of 127.
        EXPECT_EQ (kept.joinIntoString (" | "), "90 3c 64 | 80 3c 00 | 90 3e 5a | 80 3e 00 | 90 40 7f | 80 40 7f | ff 2f 00");
    }
}

TEST (MidiFileReader, ReadsWhatTheFrameworkReadsForOrdinaryFiles)
{
    // A multi-track file written by the framework, with running status, a wrapper and SMPTE time.
    juce::MidiFile written;
    written.setTicksPerQuarterNote (960);
    for (int t = 0; t < 3; ++t)
    {
        juce::MidiMessageSequence track;
        track.addEvent (juce::MidiMessage::tempoMetaEvent (600000), 0);
        track.addEvent (juce::MidiMessage::controllerEvent (t + 1, 7, 90), 0);
        // Note i lasts from i * 240 to i * 240 + 200, so the notes do not overlap. The pitch-wheel
        // event at 9000 falls inside note 37, which runs from 8880 to 9080, and addEvent sorts it
        // in there.
        for (int i = 0; i < 40; ++i)
        {
            track.addEvent (juce::MidiMessage::noteOn (t + 1, 40 + i, (juce::uint8) (20 + i)), i * 240.0);
            track.addEvent (juce::MidiMessage::noteOff (t + 1, 40 + i), i * 240.0 + 200.0);
        }
        track.addEvent (juce::MidiMessage::pitchWheel (t + 1, 9000), 9000);
        written.addTrack (track);
    }

    // Ticks come first, because the SMPTE pass overwrites the time format of the same file object.
    // The events themselves stay unchanged.
    for (bool smpte : { false, true })
    {
        SCOPED_TRACE (smpte ? "SMPTE" : "ticks");
        if (smpte)
            written.setTicksPerQuarterNote ((short) 0xe728); // 25 frames of 40 subframes, without the framework's shift of a negative number

        juce::MemoryOutputStream out;
        ASSERT_TRUE (written.writeTo (out, 1));
        for (const bool wrapped : { false, true })
        {
            juce::MemoryBlock bytes;
            // The wrapper is five fields of four bytes, "RIFF", a length, "RMID", "data" and a
            // length, 20 in all. Both lengths are zero, so neither reader can rely on them to find
            // the file inside.
            if (wrapped)
                bytes.append ("RIFF\0\0\0\0RMIDdata\0\0\0\0", 20);
            bytes.append (out.getData(), out.getDataSize());

            juce::MidiFile ours, framework;
            ASSERT_EQ (read (bytes, ours), juce::String());
            // The framework gets a stream of its own, starting at the first byte, since reading
            // moves the position.
            juce::MemoryInputStream in (bytes, false);
            ASSERT_TRUE (framework.readFrom (in));

            // Equal counts, here and for the events below, are what allow one index to be used on
            // both files.
            ASSERT_EQ (ours.getNumTracks(), framework.getNumTracks());
            EXPECT_EQ (ours.getTimeFormat(), framework.getTimeFormat());
            for (int t = 0; t < ours.getNumTracks(); ++t)
            {
                const auto& a = *ours.getTrack (t);
                const auto& b = *framework.getTrack (t);
                ASSERT_EQ (a.getNumEvents(), b.getNumEvents());
                for (int i = 0; i < a.getNumEvents(); ++i)
                {
                    const auto& x = a.getEventPointer (i)->message;
                    const auto& y = b.getEventPointer (i)->message;
                    ASSERT_EQ (x.getTimeStamp(), y.getTimeStamp());
                    ASSERT_EQ (x.getRawDataSize(), y.getRawDataSize());
                    // The sizes were found equal just before, so the comparison stays within both
                    // messages.
                    ASSERT_EQ (std::memcmp (x.getRawData(), y.getRawData(), (size_t) x.getRawDataSize()), 0);
                }
            }
        }
    }
}
