/*
 * Turns note data and header states into meter values through two stateless functions.
 * computeNoteActivity reduces the notes under the playhead to one value per header position, and
 * computeMeterLevels takes that vector as its `activity` and combines it with solo, mute and
 * fader. Audio headers bypass the activity and read a measured record through a callback instead.
 * Both functions index by header position, so a note's channel has to equal its header's place in
 * the list.
 */
#include "ui/arrangement/TrackMeterFeed.h"

#include "project/Identifiers.h"

#include <cmath>

namespace IDs = Project::IDs;

namespace UI::TrackMeterFeed
{
namespace
{
constexpr double defaultLengthBeats = 0.25;
constexpr double shortestDecayBeats = 0.25;
constexpr double decayDepth = 0.55;
constexpr double quietestDecay = 0.35;
constexpr double defaultVelocity = 96.0;
constexpr double quietestVelocity = 0.15;

// A void var would convert to 0, so it is caught first to let the fallback apply. NaN and infinity
// also give the fallback, which keeps them out of the comparisons and clamps below.
double finiteOr (const juce::var& value, double fallback)
{
    if (value.isVoid())
        return fallback;

    const double number = value;
    return std::isfinite (number) ? number : fallback;
}
} // namespace

std::vector<float> computeNoteActivity (const juce::ValueTree& notes, double playheadBeats, int numHeaders,
                                        const std::function<bool (int, double, const juce::String&)>& inMutedClip)
{
    std::vector<float> activity ((size_t) juce::jmax (0, numHeaders), 0.0f);

    for (const auto& note : notes)
    {
        if (! note.hasType (IDs::NOTE))
            continue;

        const double start = finiteOr (note.getProperty (IDs::s), 0.0);
        const double length = finiteOr (note.getProperty (IDs::l), defaultLengthBeats);

        // Both ends count: a note at beat 4 with length 1 still sounds at beat 5. A negative
        // length never passes.
        if (! (start <= playheadBeats && playheadBeats <= start + length))
            continue;

        const int channel = note.getProperty (IDs::c, 0);

        if (channel < 0 || channel >= numHeaders)
            continue;

        if (inMutedClip && inMutedClip (channel, start, note.getProperty (IDs::clipId).toString()))
            continue;

        // A missing velocity gives 96 / 127, about 0.76; a velocity of 0 is lifted to 0.15, so a
        // sounding note still shows.
        const double velocity = juce::jlimit (quietestVelocity, 1.0,
                                              finiteOr (note.getProperty (IDs::v), defaultVelocity) / 127.0);
        // One beat into a two-beat note this gives 1 - 0.5 * 0.55 = 0.725, and 0.45 at its end.
        // The minimum divisor avoids dividing by zero for a note without length.
        const double decay = juce::jlimit (quietestDecay, 1.0,
                                           1.0 - (playheadBeats - start) / juce::jmax (length, shortestDecayBeats)
                                                     * decayDepth);
        auto& value = activity[(size_t) channel];
        // The strongest note wins. Adding them up would let a chord exceed 1.
        value = juce::jmax (value, (float) (decay * velocity));
    }

    return activity;
}

std::vector<std::pair<float, float>> computeMeterLevels (const std::vector<HeaderState>& headers,
                                                         const std::function<hxv::AudioTrackMeters (int)>& audioMeters,
                                                         bool anyAudioSolo,
                                                         bool midiSilent,
                                                         const std::vector<float>& activity)
{
    // A solo on either side counts: an audio solo also silences the MIDI meters that are not
    // soloed themselves.
    bool anySolo = anyAudioSolo;

    for (const auto& header : headers)
        anySolo = anySolo || header.soloed;

    std::vector<std::pair<float, float>> levels (headers.size(), { 0.0f, 0.0f });

    for (size_t i = 0; i < headers.size(); ++i)
    {
        const auto& header = headers[i];

        if (header.audio)
        {
            // Without a valid id or a callback the header keeps its initial zeros.
            if (header.audioTrackId <= 0 || ! audioMeters)
                continue;

            const auto meters = audioMeters (header.audioTrackId);
            using M = hxv::AudioTrackMeters;

            // An armed or monitored track shows the greater of input and output, so incoming
            // signal is visible even while the output is silent. Mute and solo are not applied to
            // audio headers here.
            if (header.armed || header.monitorMode != 0)
                levels[i] = { juce::jmax (meters[M::inputLevel], meters[M::outputLevel]),
                              juce::jmax (meters[M::inputPeak], meters[M::outputPeak]) };
            else
                levels[i] = { meters[M::outputLevel], meters[M::outputPeak] };

            continue;
        }

        // The size check leaves headers beyond a short activity vector at 0 instead of reading
        // past its end.
        if (midiSilent || header.muted || (anySolo && ! header.soloed) || i >= activity.size())
            continue;

        const float value = header.volume * activity[i];
        levels[i] = { value, value };
    }

    return levels;
}
} // namespace UI::TrackMeterFeed
