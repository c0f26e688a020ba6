/*
 * Assembles a Standard MIDI File in memory from events with absolute ticks. Each track is built in
 * its own buffer first, because its length must stand in front of its data.
 */
#include "support/SmfBytes.h"

namespace testsupport
{
namespace
{
void writeU32 (juce::MemoryOutputStream& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.writeByte ((char) ((v >> shift) & 0xff));
}

// Seven bits go into each byte, collected low group first and written in reverse, with the top bit
// set on all but the last: 200 becomes 0x81 0x48.
void writeVariableLength (juce::MemoryOutputStream& out, uint32_t v)
{
    uint8_t bytes[5];
    int count = 0;
    do
    {
        bytes[count++] = (uint8_t) (v & 0x7f);
        v >>= 7;
    } while (v != 0);

    while (count > 0)
    {
        --count;
        out.writeByte ((char) (bytes[count] | (count > 0 ? 0x80 : 0)));
    }
}
} // namespace

SmfEvent smfTempo (int tick, double bpm)
{
    // Microseconds per quarter note, rounded: 120 bpm gives 500000, stored as 07 a1 20.
    const auto micros = (uint32_t) (60000000.0 / bpm + 0.5);
    return { tick,
             { 0xff, 0x51, 0x03, (uint8_t) (micros >> 16), (uint8_t) (micros >> 8), (uint8_t) micros } };
}

juce::MemoryBlock smfBytes (int format, int division, const std::vector<std::vector<SmfEvent>>& tracks)
{
    juce::MemoryOutputStream out;
    out.write ("MThd", 4);
    writeU32 (out, 6);
    out.writeShortBigEndian ((short) format);
    out.writeShortBigEndian ((short) tracks.size());
    out.writeShortBigEndian ((short) division);

    for (const auto& track : tracks)
    {
        juce::MemoryOutputStream body;
        int tick = 0;
        for (const auto& event : track)
        {
            // Ticks must not fall within a track, since a negative difference would wrap to a huge
            // delta.
            writeVariableLength (body, (uint32_t) (event.tick - tick));
            tick = event.tick;
            body.write (event.bytes.data(), event.bytes.size());
        }
        writeVariableLength (body, 1);
        body.write ("\xff\x2f\x00", 3);

        out.write ("MTrk", 4);
        writeU32 (out, (uint32_t) body.getDataSize());
        out.write (body.getData(), body.getDataSize());
    }

    return out.getMemoryBlock();
}
} // namespace testsupport
