#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace hxv
{
/** Adds the event only while the buffer's reserved bytes hold it, so a real-time path never grows a
    MIDI buffer; each event costs its bytes plus a 4-byte position and a 2-byte size. */
inline bool addMidiWithinReserve (juce::MidiBuffer& midi, const juce::uint8* bytes, int numBytes, int position,
                                  int reserveBytes) noexcept
{
    if (midi.data.size() + numBytes + 6 > reserveBytes)
        return false;

    midi.addEvent (bytes, numBytes, position);
    return true;
}
} // namespace hxv
