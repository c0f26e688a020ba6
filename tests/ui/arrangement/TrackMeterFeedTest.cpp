/*
 * Pins down the numbers a track header's meter shows. One half builds small note trees and checks
 * the activity a track gets at a given beat; the other feeds hand-made header states, audio meter
 * values and activities into the level calculation. The two meet in the activity list: the note
 * step returns one value per header, and the level step scales a MIDI header's entry by its
 * volume.
 */
#include "project/Identifiers.h"
#include "ui/arrangement/TrackMeterFeed.h"

#include <gtest/gtest.h>

namespace
{
namespace IDs = Project::IDs;
using namespace UI::TrackMeterFeed;

// A void length or velocity leaves its property off the tree, which is how the cases reach the
// defaults for missing values.
juce::ValueTree note (int track, double start, const juce::var& length, const juce::var& velocity,
                      const juce::String& clip = {})
{
    juce::ValueTree n (IDs::NOTE);
    n.setProperty (IDs::c, track, nullptr);
    n.setProperty (IDs::s, start, nullptr);
    if (! length.isVoid())
        n.setProperty (IDs::l, length, nullptr);
    if (! velocity.isVoid())
        n.setProperty (IDs::v, velocity, nullptr);
    if (clip.isNotEmpty())
        n.setProperty (IDs::clipId, clip, nullptr);
    return n;
}

float activityOf (const juce::ValueTree& one, double beat, int headers = 2)
{
    juce::ValueTree notes (IDs::NOTES);
    notes.appendChild (one.createCopy(), nullptr);
    // The track number is clamped to a valid index because some cases use tracks outside the
    // headers. With two headers, track 7 reads slot 1 and track -1 reads slot 0, so a note folded
    // into the nearest track would show up here.
    return computeNoteActivity (notes, beat, headers, {})[(size_t) juce::jlimit (0, headers - 1, (int) one[IDs::c])];
}

TEST (TrackMeterFeed, NoteActivityDecaysOverTheNoteByVelocity)
{
    struct Case
    {
        const char* what;
        juce::ValueTree n;
        double beat;
        float expected;
    };
    // Expected values are velocity / 127, falling by 0.55 in a straight line over the note:
    // halfway, 1 - 0.55 * 0.5 = 0.725. The decay lasts at least a quarter beat, so a note of 0.1
    // beats is 0.1 / 0.25 = 0.4 through it at its end, giving 0.78. Velocity 10 would give 0.079
    // and is raised to 0.15.
    const Case cases[] = {
        { "start", note (0, 4.0, 1.0, 127), 4.0, 1.0f },
        { "middle", note (0, 4.0, 1.0, 127), 4.5, 0.725f },
        { "end", note (0, 4.0, 1.0, 127), 5.0, 0.45f },
        { "after the end", note (0, 4.0, 1.0, 127), 5.01, 0.0f },
        { "before the start", note (0, 4.0, 1.0, 127), 3.99, 0.0f },
        { "quiet notes still show", note (0, 0.0, 1.0, 10), 0.0, 0.15f },
        { "missing velocity reads 96", note (0, 0.0, 1.0, {}), 0.0, 96.0f / 127.0f },
        { "short notes decay over a quarter beat", note (0, 0.0, 0.1, 127), 0.1, 0.78f },
        { "missing length is a quarter beat", note (0, 0.0, {}, 127), 0.25, 0.45f },
        { "a track past the headers is ignored", note (7, 0.0, 1.0, 127), 0.0, 0.0f },
        { "a negative track is ignored", note (-1, 0.0, 1.0, 127), 0.0, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_NEAR (activityOf (c.n, c.beat), c.expected, 1.0e-5f);
    }
}

TEST (TrackMeterFeed, TheLoudestNoteOfATrackWinsAndMutedClipsNeverCount)
{
    juce::ValueTree notes (IDs::NOTES);
    notes.appendChild (note (0, 0.0, 4.0, 64), nullptr);
    notes.appendChild (note (0, 1.0, 1.0, 127, "loud"), nullptr);
    notes.appendChild (note (1, 1.0, 1.0, 127, "muted"), nullptr);

    // At beat 1 the long note has decayed to 64 / 127 * 0.8625, about 0.43, so a result of 1 shows
    // that it does not pull the louder note down.
    const auto activity = computeNoteActivity (notes, 1.0, 2, [] (int, double, const juce::String& clip)
                                               { return clip == "muted"; });
    ASSERT_EQ (activity.size(), 2u);
    EXPECT_FLOAT_EQ (activity[0], 1.0f);
    EXPECT_FLOAT_EQ (activity[1], 0.0f);
}

TEST (TrackMeterFeed, LevelsFollowSoloMuteFaderAndInputMonitoring)
{
    hxv::AudioTrackMeters meters;
    meters.values[hxv::AudioTrackMeters::inputPeak] = 0.9f;
    meters.values[hxv::AudioTrackMeters::inputLevel] = 0.6f;
    meters.values[hxv::AudioTrackMeters::outputPeak] = 0.4f;
    meters.values[hxv::AudioTrackMeters::outputLevel] = 0.2f;
    const auto source = [&] (int id) { return id == 5 ? meters : hxv::AudioTrackMeters {}; };

    HeaderState midi;
    midi.volume = 0.5f;
    HeaderState soloedMidi = midi;
    soloedMidi.soloed = true;
    HeaderState mutedMidi = midi;
    mutedMidi.muted = true;
    HeaderState monitoring;
    monitoring.audio = true;
    monitoring.audioTrackId = 5;
    monitoring.monitorMode = 1;
    HeaderState playbackOnly = monitoring;
    playbackOnly.monitorMode = 0;
    // Monitor mode 0 shows the output pair until the track is armed; then the input pair shows, as
    // it does in mode 1.
    HeaderState armed = playbackOnly;
    armed.armed = true;
    HeaderState noProject = monitoring;
    noProject.audioTrackId = -1;

    using Levels = std::vector<std::pair<float, float>>;
    const std::vector<float> full (4, 1.0f);

    // Each pair is level first, then peak. A MIDI header has one value for both, activity times
    // volume: 1.0 * 0.5 = 0.5.
    EXPECT_EQ (computeMeterLevels ({ midi, mutedMidi, monitoring, playbackOnly }, source, false, false, full),
               (Levels { { 0.5f, 0.5f }, { 0.0f, 0.0f }, { 0.6f, 0.9f }, { 0.2f, 0.4f } }));
    // The soloed MIDI header silences the other MIDI one but leaves the unsoloed audio header's
    // meter alone.
    EXPECT_EQ (computeMeterLevels ({ midi, soloedMidi, armed, noProject }, source, false, false, full),
               (Levels { { 0.0f, 0.0f }, { 0.5f, 0.5f }, { 0.6f, 0.9f }, { 0.0f, 0.0f } }));
    // A soloed audio track silences every MIDI meter that is not soloed itself.
    EXPECT_EQ (computeMeterLevels ({ midi, soloedMidi, playbackOnly, midi }, source, true, false, full),
               (Levels { { 0.0f, 0.0f }, { 0.5f, 0.5f }, { 0.2f, 0.4f }, { 0.0f, 0.0f } }));
    // Stopped: MIDI meters rest while audio meters still show their input.
    EXPECT_EQ (computeMeterLevels ({ midi, armed }, source, false, true, full),
               (Levels { { 0.0f, 0.0f }, { 0.6f, 0.9f } }));
}
} // namespace
