#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

namespace Project
{
// These defaults are single-precision values widened to double; files store them in that form.
constexpr double defaultTrackVolume = (double) 0.8f;
constexpr double defaultSynthAttackSeconds = (double) 0.001f;
constexpr double defaultSynthReleaseSeconds = (double) 0.2f;

constexpr const char* projectFormatVersion = "1.1.0";
constexpr const char* defaultInstrumentId = "default_sine";
constexpr const char* audioTrackType = "audio";
constexpr const char* midiTrackType = "midi";

/** "track_" and n; 0 or less gives "track_0". */
juce::String makeTrackId (int n);

/** "audio_track_" and n, unclamped. */
juce::String makeAudioTrackId (int n);

/** The index after the given one. A file may store the largest int as an index, which then stays
    where it is instead of overflowing. */
int indexAfter (int index) noexcept;

/** A "TRACK" whose "trackType" is exactly "audio". */
bool isAudioTrack (const juce::ValueTree& tree);

/** The engine slot a MIDI track plays on: its "midiChannel", else its index; -1 for an audio track
    or a node that is no track. The number may be out of any slot's range; callers check it. */
int trackEngineSlot (const juce::ValueTree& track);

/** A track's "midiChannel", else the fallback; audio tracks are not told apart. Unclamped. */
int trackMidiChannel (const juce::ValueTree& track, int fallback);

/** trackMidiChannel limited to 0..15, for code that indexes per-channel state with it. */
int trackPlayChannel (const juce::ValueTree& track, int fallback);

/** A track whose "midiChannel" is the drum channel 9; a track without one is not. */
bool isDrumChannelTrack (const juce::ValueTree& track);

/** The voice a MIDI track with no "instrumentId" plays: the General MIDI kit on the drum channel 9, the
    General MIDI program its file set, else the default sine. The header, the engine and the file
    loader all take it from here, so a track sounds and reads the same live and reopened. */
juce::String defaultTrackInstrumentId (const juce::ValueTree& track);

/** What a MIDI track plays: its "instrumentId", else defaultTrackInstrumentId; empty for an audio track. */
juce::String trackInstrumentId (const juce::ValueTree& track);

/** A "NOTE" node with its properties in the attribute order of the project file. */
juce::ValueTree makeNoteNode (int noteNumber,
                              double startBeats,
                              double lengthBeats,
                              int velocity,
                              int trackIndex);

/** Fills in the missing properties of a "MIXER" node, without undo. */
void applyMixerDefaults (juce::ValueTree& mixer);

/** True when no one but its own parents holds any node of a detached tree (`heldBy` references on
    its root): no listener or reference is left on it, so another thread may free it. */
bool heldOnlyHere (const juce::ValueTree& detached, int heldBy = 1);
} // namespace Project
