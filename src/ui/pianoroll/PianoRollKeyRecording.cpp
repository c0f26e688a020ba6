/*
 * Records a held piano key as a note: beginKeyRecording stores the start, velocity and pad data,
 * and releaseKeyPreview works out the length and adds the note. keyRecordPending links the two,
 * and checkKeyRecording can end the recording before the key is released.
 */
#include "ui/pianoroll/PianoRollComponent.h"

#include "engine/pads/MpcNoteRepeat.h"
#include "util/ThreadChecks.h"

// Keys of the key column played while the engine records become "Piano Key Note" edits.
namespace
{

double nowSeconds() { return juce::Time::getMillisecondCounterHiRes() * 0.001; }
} // namespace

void PianoRollComponent::beginKeyRecording (int key, float velocity, int slot)
{
    if (hxv::isRunning (engine.getTransport().getState()))
    {
        // While the transport runs the start is the live playhead, snapped to the repeat grid only
        // if timing correction is on. When stopped, the snapped playhead is used.
        recordStartBeat = juce::jmax (engine.getDevice().getPlayheadBeats (), 0.0);
        auto& repeat = engine.getPads().getNoteRepeat();
        if (repeat.isTimingCorrect())
            recordStartBeat = hxv::snapBeatToRepeatGrid (recordStartBeat, repeat.getDivision(), repeat.getSwingPercent());
        recordTransportWasPlaying = true;
    }
    else
    {
        recordStartBeat = getSnappedPlayheadBeat();
        recordTransportWasPlaying = false;
    }

    // Defaults for a key without a loaded pad: held like a normal note, with no sample length to
    // limit it.
    recordPad = -1;
    recordGated = true;
    recordSampleBeats = 0.0;

    if (juce::isPositiveAndBelow (slot, 16))
    {
        auto& sampler = engine.getPads().getPadSampler (slot);
        if (samplePadLanes || engine.getSlots().isTrackPadMode (slot) || sampler.hasAnySample())
        {
            recordPad = sampler.findPadByNote (key);
            if (recordPad >= 0 && sampler.padHasSample (recordPad))
            {
                recordGated = sampler.getPadSettings (recordPad).playMode == 1;
                const double seconds = sampler.getPadPlaybackSeconds (recordPad);
                // Converts the sample's length to beats: 0.5 s at 120 bpm and rate 1 gives 1 beat.
                // Zero means no limit.
                recordSampleBeats = seconds > 0.0 ? juce::jmax (engine.getTransport().getPlaybackRate(), 0.25)
                                                        * juce::jmax (engine.getTransport().getBpm(), 30.0) / 60.0 * seconds
                                                  : 0.0;
            }
        }
    }

    recordNote = key;
    // The lower limit is 1 because a MIDI note-on with velocity 0 means note-off.
    recordVelocity = juce::jlimit (1, 127, juce::roundToInt (velocity * 127.0f));
    recordSlot = slot;
    recordStartBeat = juce::jmax (recordStartBeat, 0.0);
    pressTimeSeconds = nowSeconds();
    keyRecordPending = true;
}

double PianoRollComponent::getKeyRecordLength() const
{
    const double beatsPerSecond = juce::jmax (engine.getTransport().getPlaybackRate(), 0.25) * juce::jmax (engine.getTransport().getBpm(), 30.0) / 60.0;
    // Time held on the clock is the basis; the playhead distance replaces it while the transport
    // runs and has not fallen behind the start.
    double held = juce::jmax (beatsPerSecond * (nowSeconds() - pressTimeSeconds), 0.0);

    if (recordTransportWasPlaying && hxv::isRunning (engine.getTransport().getState()))
        if (const double p = juce::jmax (engine.getDevice().getPlayheadBeats (), 0.0); recordStartBeat <= p)
            held = p - recordStartBeat;

    // A quick tap on an ungated pad still fills a grid step. The sample cap comes later and can
    // undercut it: with a division of 4 and a 0.1 beat sample, 0.25 becomes 0.1.
    const double minimum = recordGated ? 1.0 / 32.0 : juce::jmax (1.0 / juce::jmax (getGridDivision(), 1), 1.0 / 32.0);
    double length = juce::jmax (held, minimum);
    // A one-shot pad note is not longer than its sample.
    if (recordSampleBeats > 0.0 && juce::jmax (recordSampleBeats, 1.0 / 32.0) < length)
        length = juce::jmax (recordSampleBeats, 1.0 / 32.0);
    return length;
}

void PianoRollComponent::releaseKeyPreview (bool clearHeld)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const int note = previewKey, slot = previewSlot;
    previewKey = previewSlot = -1;

    if (note >= 0 && slot >= 0)
        engine.getNoteRouting().previewNoteOff (slot, note);

    if (keyRecordPending)
    {
        // Cleared before the note is added, so one press yields one note.
        keyRecordPending = false;
        addRecordedNote (recordNote, recordVelocity, recordStartBeat, getKeyRecordLength(), ! recordTransportWasPlaying,
                         "Piano Key Note");
    }

    juce::ignoreUnused (clearHeld);
    repaint();
}

void PianoRollComponent::checkKeyRecording()
{
    // A recording that began while the transport ran ends when it stops or loops back before it.
    if (! keyRecordPending || ! recordTransportWasPlaying)
        return;

    // The slack of 0.05 beats tolerates a playhead just short of the start: with a start at 4,
    // 3.97 goes on, while a loop back to 0 ends it.
    if (! hxv::isRunning (engine.getTransport().getState()) || recordStartBeat > juce::jmax (engine.getDevice().getPlayheadBeats (), 0.0) + 0.05)
        releaseKeyPreview (true);
}
