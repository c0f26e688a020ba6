#include "util/MidiFileReader.h"
#include "util/RegularFile.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace util
{
namespace
{
// A real song is a few hundred kilobytes; far above that the file is damaged or hostile, and reading it
// would take gigabytes of events.
constexpr juce::int64 largestFile = 16 * 1024 * 1024;

uint32_t readU32 (const uint8_t* p) noexcept
{
    return ((uint32_t) p[0] << 24) | ((uint32_t) p[1] << 16) | ((uint32_t) p[2] << 8) | (uint32_t) p[3];
}

uint16_t readU16 (const uint8_t* p) noexcept { return (uint16_t) ((p[0] << 8) | p[1]); }

bool isChunk (const uint8_t* p, const char* id) noexcept { return std::memcmp (p, id, 4) == 0; }

/** Puts the note-offs of each tick that end a note begun at an earlier tick before the tick's
    note-ons, as the framework does, so a note that ends and starts again at one tick sounds again.
    A note-off that follows a note-on of its key within its own tick stays after it: that note is a
    short note that ends. Everything else keeps its file order. */
std::vector<juce::MidiMessage> orderWithinTicks (std::vector<juce::MidiMessage> events)
{
    std::vector<juce::MidiMessage> ordered;
    ordered.reserve (events.size());
    std::vector<int> sounding (16 * 128, 0), begunHere (16 * 128, 0);
    const auto slot = [] (const juce::MidiMessage& m)
    { return (size_t) ((m.getChannel() - 1) * 128 + m.getNoteNumber()); };

    for (size_t first = 0; first < events.size();)
    {
        auto last = first;
        while (last < events.size() && events[last].getTimeStamp() == events[first].getTimeStamp())
            ++last;

        std::vector<juce::MidiMessage> rest;
        for (auto i = first; i < last; ++i)
        {
            const auto& m = events[i];
            if (m.isNoteOn())
            {
                ++begunHere[slot (m)];
                rest.push_back (m);
            }
            else if (m.isNoteOff() && sounding[slot (m)] > 0)
            {
                --sounding[slot (m)];
                ordered.push_back (m);
            }
            else
            {
                if (m.isNoteOff() && begunHere[slot (m)] > 0)
                    --begunHere[slot (m)];
                rest.push_back (m);
            }
        }

        for (auto i = first; i < last; ++i)
            if (events[i].isNoteOn())
            {
                sounding[slot (events[i])] += begunHere[slot (events[i])];
                begunHere[slot (events[i])] = 0;
            }

        ordered.insert (ordered.end(), rest.begin(), rest.end());
        first = last;
    }

    return ordered;
}

bool hasValidDataBytes (const juce::MidiMessage& message) noexcept
{
    const auto* raw = message.getRawData();
    const auto size = message.getRawDataSize();

    if (size < 1 || raw[0] >= 0xf0)
        return true;

    for (int i = 1; i < size; ++i)
        if (raw[i] > 0x7f)
            return false;

    return true;
}

/** Some tablature editors write note velocities with the top bit set, and synthesisers play those
    notes at full velocity; a key byte like that still makes no note. */
void clampNoteVelocity (juce::MidiMessage& message)
{
    const auto* raw = message.getRawData();
    const auto kind = raw[0] & 0xf0;

    if (message.getRawDataSize() == 3 && (kind == 0x80 || kind == 0x90) && raw[1] <= 0x7f && raw[2] > 0x7f)
        message = juce::MidiMessage (raw[0], raw[1], 0x7f, message.getTimeStamp());
}

/** One track's events with running status, as the framework reads them. */
juce::MidiMessageSequence readTrack (const uint8_t* data, int size)
{
    std::vector<juce::MidiMessage> events;
    double time = 0.0;
    juce::uint8 lastStatus = 0;

    while (size > 0)
    {
        const auto delay = juce::MidiMessage::readVariableLengthValue (data, size);
        if (!delay.isValid())
            break;

        data += delay.bytesUsed;
        size -= delay.bytesUsed;
        time += delay.value;

        if (size <= 0)
            break;

        int used = 0;
        juce::MidiMessage message (data, size, used, lastStatus, time);
        if (used <= 0)
            break;

        data += used;
        size -= used;

        const auto status = *message.getRawData();
        if ((status & 0xf0) != 0xf0)
            lastStatus = status;

        // A data byte with its top bit set is not MIDI; such a note would index past every per-key table.
        clampNoteVelocity (message);

        if (! hasValidDataBytes (message))
            continue;

        events.push_back (std::move (message));
    }

    // Appending at the end keeps equal times in the order given.
    juce::MidiMessageSequence sequence;
    for (const auto& message : orderWithinTicks (std::move (events)))
        sequence.addEvent (message);

    sequence.updateMatchedPairs();
    return sequence;
}

juce::String readFromMemory (const uint8_t* data, size_t size, juce::MidiFile& result)
{
    const auto* end = data + size;
    const auto* p = data;

    // A RIFF "RMID" wrapper holds the file in its "data" chunk; the header is found as the framework does.
    if (size >= 4 && isChunk (p, "RIFF"))
    {
        const auto* limit = std::min (end, p + 36);
        p += 4;
        while (p + 4 <= limit && !isChunk (p, "MThd"))
            p += 4;
    }

    if (end - p < 8 || !isChunk (p, "MThd"))
        return "not a Standard MIDI File (no \"MThd\" header)";

    const auto headerLength = readU32 (p + 4);
    p += 8;
    if (headerLength < 6 || (size_t) (end - p) < headerLength)
        return "the header is cut short";

    const int format = readU16 (p), declaredTracks = readU16 (p + 2);
    const auto timeFormat = (short) readU16 (p + 4);
    p += headerLength;

    if (format > 2)
        return "unknown file format " + juce::String (format);
    if (format == 0 && declaredTracks != 1)
        return "a format-0 file must hold one track, this one declares " + juce::String (declaredTracks);

    juce::MidiFile file;
    // Stores the header's division as it is, SMPTE or ticks; the framework's SMPTE setter would rebuild
    // the same value by shifting a negative number.
    file.setTicksPerQuarterNote (timeFormat);

    for (int track = 0; track < declaredTracks;)
    {
        if (end - p < 8)
            return "the file ends after " + juce::String (track) + " of its " + juce::String (declaredTracks)
                   + " tracks";

        const auto length = readU32 (p + 4);
        const bool isTrack = isChunk (p, "MTrk");
        p += 8;

        if ((size_t) (end - p) < length)
            return isTrack ? "track " + juce::String (track + 1) + " of " + juce::String (declaredTracks)
                                 + " is cut short"
                           : juce::String ("the file ends inside a chunk");

        if (isTrack)
        {
            file.addTrack (readTrack (p, (int) length));
            ++track;
        }

        p += length;
    }

    result = std::move (file);
    return {};
}
} // namespace

juce::String readMidiFile (juce::InputStream& in, juce::MidiFile& result)
{
    result.clear();

    const auto total = in.getTotalLength();
    if (total > largestFile)
        return "larger than 16 MiB";

    juce::MemoryBlock data;
    in.readIntoMemoryBlock (data, largestFile + 1);
    if ((juce::int64) data.getSize() > largestFile)
        return "larger than 16 MiB";

    return readFromMemory (static_cast<const uint8_t*> (data.getData()), data.getSize(), result);
}

juce::String readMidiFile (const juce::File& file, juce::MidiFile& result)
{
    result.clear();

    if (const auto reason = notARegularFile (file); reason.isNotEmpty())
        return reason;

    juce::FileInputStream in (file);
    if (!in.openedOk())
        return "cannot be opened (" + in.getStatus().getErrorMessage() + ")";

    return readMidiFile (in, result);
}
} // namespace util
