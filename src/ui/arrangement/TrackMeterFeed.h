#pragma once

#include "engine/tracks/AudioTrackRecords.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <utility>
#include <vector>

namespace UI
{
/** What the arrangement's track meters show: measured levels for audio tracks, and for MIDI and
    pad tracks the activity of the notes under the playhead, weighted by velocity, decaying over
    each note and scaled by the track's fader. Pure, so the 33 ms tick only gathers its inputs. */
namespace TrackMeterFeed
{
/** One header as the meters read it. */
struct HeaderState
{
    bool audio = false;
    bool soloed = false, muted = false;
    bool armed = false;
    int monitorMode = 0;
    float volume = 1.0f;
    int audioTrackId = -1; // -1 without a project
};

/** Activity 0..1 per header position of the notes sounding at `playheadBeats`. Notes outside
    0 <= "c" < numHeaders, and notes that `inMutedClip` (track, start beat, clip id) reports, are
    skipped. */
std::vector<float> computeNoteActivity (const juce::ValueTree& notes, double playheadBeats, int numHeaders,
                                        const std::function<bool (int, double, const juce::String&)>& inMutedClip);

/** The (level, peak) pair of every header, in linear gain. `audioMeters` gives the meter record
    of an audio track id; `anyAudioSolo` is the audio-track engine's solo flag; with `midiSilent`
    the MIDI meters show 0, else `activity` (one value per header) drives them. */
std::vector<std::pair<float, float>> computeMeterLevels (const std::vector<HeaderState>& headers,
                                                         const std::function<hxv::AudioTrackMeters (int)>& audioMeters,
                                                         bool anyAudioSolo,
                                                         bool midiSilent,
                                                         const std::vector<float>& activity);
} // namespace TrackMeterFeed
} // namespace UI
