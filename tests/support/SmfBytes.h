#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace testsupport
{
/** One event of a hand-written track: its tick and its bytes (status included, no running status). */
struct SmfEvent
{
    int tick = 0;
    std::vector<uint8_t> bytes;
};

inline SmfEvent smfNoteOn (int tick, int key, int velocity, int channel = 0)
{
    return { tick, { (uint8_t) (0x90 | channel), (uint8_t) key, (uint8_t) velocity } };
}
inline SmfEvent smfNoteOff (int tick, int key, int channel = 0)
{
    return { tick, { (uint8_t) (0x80 | channel), (uint8_t) key, 0 } };
}
inline SmfEvent smfProgram (int tick, int program, int channel = 0)
{
    return { tick, { (uint8_t) (0xc0 | channel), (uint8_t) program } };
}
/** Tempo meta event for the given beats per minute. */
SmfEvent smfTempo (int tick, double bpm);

/** A Standard MIDI File written byte by byte, events in exactly the given order, each track closed
    with an end-of-track event one tick after its last event. */
juce::MemoryBlock smfBytes (int format, int division, const std::vector<std::vector<SmfEvent>>& tracks);
} // namespace testsupport
