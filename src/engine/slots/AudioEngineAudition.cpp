/*
 * Plays single notes on request, on a track's pad sampler or on its instrument. playsPads makes
 * the choice for press, release and timed note alike; a pad trigger that fails falls through to
 * the instrument unless the track is in pad mode. A previewed note sounds until previewNoteOff is
 * called, while playNoteForDuration schedules its own release.
 */
#include "engine/AudioEngine.h"

#include "engine/slots/TrackInstrumentSlot.h"

#include <cmath>

namespace hxv
{


// With perNoteTest a pad must hold a sample for this very note; without it, one sample anywhere
// claims the track. If only the pad for note 36 is loaded, note 40 goes to the instrument in the
// first case and to the pads in the second.
bool AudioEngine::playsPads (int track, int note, bool perNoteTest)
{
    const int t = juce::jlimit (0, 15, track);
    auto& sampler = pads.getSamplers()[(size_t) t];

    if (trackSlots.isTrackPadMode (t))
        return true;

    if (perNoteTest)
    {
        const int pad = sampler.findPadByNote (note);
        if (pad >= 0 && sampler.padHasSample (pad))
            return true;
    }
    else if (sampler.hasAnySample())
    {
        return true;
    }

    // Matters for the per-note test: the active pad track claims even notes whose own pad is
    // empty, once it has a sample.
    return t == pads.getActivePadTrack() && sampler.hasAnySample();
}




void AudioEngine::previewNoteOrPad (int track, int note, float velocity)
{
    if (!juce::isPositiveAndBelow (track, 16))
        return;

    note = juce::jlimit (0, 127, note);
    // A velocity of 0 is raised to 0.05 here, so it is not handed on as zero.
    velocity = juce::jlimit (0.05f, 1.0f, velocity);

    if (playsPads (track, note, true))
    {
        if (pads.isNoteMutedOnPadTrack (track, note))
            return;

        auto& sampler = pads.getSamplers()[(size_t) track];
        if (sampler.triggerNote (note, velocity, 0.0f, -1.0f, -1.0f))
        {
            lightControllerPad (sampler.findPadByNote (note), velocity, true);
            return;
        }

        if (trackSlots.isTrackPadMode (track))
            return;
    }

    audition.previewNote (track, note, velocity, false);
}

void AudioEngine::previewNoteOff (int track, int note)
{
    if (!juce::isPositiveAndBelow (track, 16))
        return;

    note = juce::jlimit (0, 127, note);

    if (playsPads (track, note, true))
    {
        auto& sampler = pads.getSamplers()[(size_t) track];
        sampler.releaseNote (note);
        const int pad = sampler.findPadByNote (note);
        lightControllerPad (pad, 0.0f, false);

        // When neither holds, the press may have fallen through to the instrument, so the release
        // must go on to it as well.
        if (trackSlots.isTrackPadMode (track) || (pad >= 0 && sampler.padHasSample (pad)))
            return;
    }

    audition.stopPreviewNotes (track);
}

void AudioEngine::playNoteForDuration (int track, int note, float velocity, float seconds)
{
    const int duration = audition.timedNoteMilliseconds (seconds);
    const int t = juce::jlimit (0, 15, track);

    if (playsPads (t, note, false))
    {
        if (pads.isNoteMutedOnPadTrack (t, note))
            return;

        if (pads.getSamplers()[(size_t) t].triggerNote (note, velocity, 0.0f, -1.0f, -1.0f))
        {
            // Releases through the sampler, since that is where the note started; the instrument
            // never received it.
            scheduleAfterDelay (duration, [this, t, note] { pads.getSamplers()[(size_t) t].releaseNote (note); }, true);
            return;
        }

        if (trackSlots.isTrackPadMode (t))
            return;
    }

    if (auto* slot = trackSlots.getTrackSlot (track))
        slot->noteOn (note, velocity, 0);

    // The callback looks the slot up again instead of keeping the pointer, so a track without a
    // slot by then is skipped.
    scheduleAfterDelay (
        duration,
        [this, track, note]
        {
            if (auto* slot = trackSlots.getTrackSlot (track))
                slot->noteOff (note, 0);
        },
        true);
}
} // namespace hxv
