/*
 * Builds the ids and note nodes of the project tree and answers which channel, engine slot and
 * instrument a track uses. The channel questions all end in trackMidiChannel, and
 * trackInstrumentId falls back to defaultTrackInstrumentId, so a change to either reaches their
 * callers here. The functions keep no state of their own.
 */
#include "project/ProjectTree.h"

#include <limits>

#include "project/Identifiers.h"

namespace Project
{
juce::String makeTrackId (int n)
{
    return "track_" + juce::String (juce::jmax (0, n));
}

juce::String makeAudioTrackId (int n)
{
    return "audio_track_" + juce::String (n);
}

juce::ValueTree makeNoteNode (int noteNumber,
                              double startBeats,
                              double lengthBeats,
                              int velocity,
                              int trackIndex)
{
    // A ValueTree keeps its properties in the order they were first set, so reordering these calls
    // changes the written attribute order.
    juce::ValueTree note (IDs::NOTE);
    note.setProperty (IDs::n, noteNumber, nullptr);
    note.setProperty (IDs::s, startBeats, nullptr);
    note.setProperty (IDs::l, lengthBeats, nullptr);
    note.setProperty (IDs::v, velocity, nullptr);
    note.setProperty (IDs::c, trackIndex, nullptr);
    return note;
}

int indexAfter (int index) noexcept
{
    return index < std::numeric_limits<int>::max() ? index + 1 : index;
}

bool isAudioTrack (const juce::ValueTree& tree)
{
    // A track without a type compares as empty text and so counts as MIDI.
    return tree.hasType (IDs::TRACK) && tree.getProperty (IDs::trackType).toString() == audioTrackType;
}

int trackEngineSlot (const juce::ValueTree& track)
{
    if (! track.hasType (IDs::TRACK) || isAudioTrack (track))
        return -1;

    // A track at index 3 without a channel gives 3; with channel 9 it gives 9.
    return trackMidiChannel (track, track.getProperty (IDs::index, -1));
}

int trackMidiChannel (const juce::ValueTree& track, int fallback)
{
    return track.hasProperty (IDs::midiChannel) ? (int) track.getProperty (IDs::midiChannel) : fallback;
}

int trackPlayChannel (const juce::ValueTree& track, int fallback)
{
    return juce::jlimit (0, 15, trackMidiChannel (track, fallback));
}

bool isDrumChannelTrack (const juce::ValueTree& track)
{
    // The -1 fallback means that a track merely sitting at index 9 is not taken for drums.
    return trackMidiChannel (track, -1) == 9;
}

juce::String defaultTrackInstrumentId (const juce::ValueTree& track)
{
    // Tested before the program, so a program set on the drum channel is ignored.
    if (isDrumChannelTrack (track))
        return "gm_program:drums";

    // Program 0 is accepted; -1 or 128 falls through to the default instrument.
    if (track.hasProperty (IDs::midiProgram))
        if (const int program = track.getProperty (IDs::midiProgram); juce::isPositiveAndNotGreaterThan (program, 127))
            return "gm_program:" + juce::String (program);

    return defaultInstrumentId;
}

juce::String trackInstrumentId (const juce::ValueTree& track)
{
    if (isAudioTrack (track))
        return {};

    // Trimming makes an id of blanks count as missing.
    const auto id = track.getProperty (IDs::instrumentId).toString().trim();
    return id.isNotEmpty() ? id : defaultTrackInstrumentId (track);
}

void applyMixerDefaults (juce::ValueTree& mixer)
{
    if (! mixer.hasType (IDs::MIXER))
        return;

    const auto setMissing = [&mixer] (const juce::Identifier& property, const juce::var& value)
    {
        // Only absent properties are filled, so a stored volume of 0 survives.
        if (! mixer.hasProperty (property))
            mixer.setProperty (property, value, nullptr);
    };

    setMissing (IDs::returnALevel, 1.0);
    setMissing (IDs::returnAMuted, false);
    setMissing (IDs::returnBLevel, 1.0);
    setMissing (IDs::returnBMuted, false);
    setMissing (IDs::masterVolume, 1.0);
    setMissing (IDs::masterMuted, false);
}

// The caller counts its own references in heldBy. One extra reference at any depth makes the whole
// answer false.
bool heldOnlyHere (const juce::ValueTree& detached, int heldBy)
{
    if (detached.getReferenceCount() != heldBy)
        return false;

    for (const auto& child : detached)
        if (! heldOnlyHere (child, 2)) // its parent's list, and the loop's copy
            return false;

    return true;
}
} // namespace Project
