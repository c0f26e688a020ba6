/*
 * Renders the live output block by block and keeps the state that links one block to the next.
 * renderDeviceBlock gathers the device's input and output channels, renderBlock cuts long blocks
 * into spans that fit the prepared buffers, and renderSpan runs the numbered stages in order:
 * source and clock, tracks, sends, master, fades, meters. Resets and declicks are asked for
 * through atomic flags that a later span consumes. prepare sets the capacity and the rate that the
 * spans rely on, and ends by clearing all the linking state.
 */
#include "engine/render/LiveRender.h"

#include "dsp/DynamicEq.h"
#include "dsp/MixerGraph.h"
#include "engine/core/Device.h"
#include "engine/core/EngineNotices.h"
#include "engine/inputs/AudioInputs.h"
#include "engine/pads/Pads.h"
#include "engine/render/Sends.h"
#include "engine/slots/Audition.h"
#include "engine/slots/Instruments.h"
#include "engine/slots/TrackSlots.h"
#include "engine/tracks/AudioTrackEngine.h"
#include "engine/tracks/FxChains.h"
#include "engine/transport/MidiSequencePlayer.h"
#include "engine/transport/Playback.h"
#include "engine/transport/Transport.h"

#include "engine/render/MixRender.h"
#include "engine/render/SoftClip.h"
#include "engine/slots/TrackInstrumentSlot.h"
#include "instruments/NoteRepeatEvent.h"

// The live render. Audio thread only: nothing here allocates in steady state or waits for a lock.
// The slots are read from the list the engine publishes; the slot list's lock is only ever tried, for the
// pad notes' bookkeeping.
namespace hxv
{
namespace
{
constexpr float pi = 3.1415927f;
using RampValue = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

// The fallback keeps the divisions by the rate valid while the device reports none.
double renderRate (double rate) noexcept { return rate > 0.0 ? rate : 44100.0; }

int rampLength (double rate, double milliseconds) noexcept
{
    // At 48000 Hz, 12 ms gives 576 samples. The limits keep a fade from getting too short to hide
    // a click at low rates, or very long at high ones.
    return juce::jlimit (64, 4096, (int) std::lround (rate * milliseconds / 1000.0));
}

void mixByChannelRule (juce::AudioBuffer<float>& output, int start, const juce::AudioBuffer<float>& source, int n)
{
    MixRender::mixByChannelRule (output, start, source, n);
}

void applyRampToRange (RampValue& ramp, juce::AudioBuffer<float>& buffer, int start, int n) noexcept
{
    MixRender::applyRamp (ramp, buffer, start, n);
}
} // namespace

//==============================================================================
LiveRender::LiveRender (RenderParts engineParts) : parts (engineParts)
{
    // Default sizes, so that these buffers and the limiter have memory to work with before prepare
    // sets them to the device's block size and rate.
    masterLimiter.prepare (44100.0, 2048);

    for (auto* buffer : { &mixScratch, &midiScratch, &chainScratch, &drumsBusBuffer, &bassBusBuffer,
                          &melodicBusBuffer, &sendABuffer, &sendBBuffer })
    {
        buffer->setSize (2, 2048, false, true, false);
        buffer->clear();
    }
}

void LiveRender::RenderGainRamp::setTarget (float target, double rate) noexcept
{
    // The gain jumps to its target on a reset request, on first use or after a rate change;
    // otherwise it glides there over 12 ms. The request is tested first so that it is consumed on
    // every call, whatever the other conditions say.
    if (resetRequest.exchange (false) || ! ready || std::abs (rate - preparedRate) > 0.5)
    {
        value.reset (rate, 0.012);
        value.setCurrentAndTargetValue (target);
        preparedRate = rate;
        ready = true;
    }
    else
    {
        value.setTargetValue (target);
    }
}

void LiveRender::AutoStopTrigger::handleAsyncUpdate()
{
    // Runs on the message thread some time after the fade has ended. Taking the pending flag with
    // an exchange makes the stop happen once, and not at all if resetState has cleared the flag in
    // the meantime.
    if (! parts.shuttingDown.load() && parts.autoStopPending.exchange (false))
        parts.playback.stop();
}

void LiveRender::requestRampResets() noexcept
{
    audioFileRamp.resetRequest.store (true);
    mixRamps.resetRequest.store (true);
    roomReverbRamp.resetRequest.store (true);
}

void LiveRender::clearMeters (bool includeMaster) noexcept
{
    sendAMeters.clear();
    sendBMeters.clear();
    if (! includeMaster)
        return;

    masterMeters.clear();
    masterLevel.store (0.0f, std::memory_order_relaxed);
    masterPeak.store (0.0f, std::memory_order_relaxed);
}

void LiveRender::clearAfterOfflineRender() noexcept
{
    // Drops the tails held in the limiter and the reverb, and has the gain ramps jump to their
    // targets when next used instead of gliding from old values.
    masterLimiter.reset();
    roomReverb.reset();
    roomReverbActive = false;
    requestRampResets();
}

void LiveRender::prepareAfterOfflineRender (double rate, int block)
{
    // Uses the same sizing rule as prepare, so the limiter can take a full span: a block of 512
    // gives 2048, a block of 4096 gives 8192.
    masterLimiter.prepare (rate, juce::jmax (2048, 2 * block));
    MixRender::setUpRoomReverb (roomReverb, rate);
}

void LiveRender::resetState() noexcept
{
    // Forgets everything one span hands to the next: return tails, fades, declicks, the track
    // clock and the last output samples. These are the fields renderSpan counts down as it goes,
    // so this must not run while a span does.
    sendAReturnState = sendBReturnState = {};
    sendAMeters.clear();
    sendBMeters.clear();
    masterMeters.clear();
    masterLevel.store (0.0f);
    masterPeak.store (0.0f);
    dspResetRequest.store (false);
    parts.autoStopPending.store (false);
    autoStopMessagePosted.store (false);
    stopFadeMode.store (0);
    stopFadeRemaining = stopFadeLength = 0;
    stopDeclickRemaining = stopDeclickLength = 0;
    stopDeclickHeld = {};
    previousBlockUsedAudioFile = previousBlockPlaying = false;
    audioTrackClockValid = false;
    declickFadeInRemaining = declickFadeInLength = declickHoldRemaining = declickHoldLength = 0;
    declickHeld = {};
    lastOutput = {};
    // Makes the next playing span count as a start, and with ready cleared below, the ramps jump
    // to their targets in it.
    playStartRearm.store (true);
    requestRampResets();
    audioFileRamp.ready = roomReverbRamp.ready = mixRamps.ready = false;
}

void LiveRender::resetDsp() noexcept
{
    // Silences whatever could still ring: limiter, reverb, sends, bus chains and the chain of each
    // slot. renderSpan calls it on request, when the source switches and when a stop fade has
    // reached silence.
    masterLimiter.reset();
    roomReverb.reset();
    roomReverbActive = false;
    roomReverbRamp.ready = false;
    parts.sends.reset();
    sendAReturnState = sendBReturnState = {};
    sendAMeters.clear();
    sendBMeters.clear();

    // The bus chains are filled in at the start of a span and let go at its end, so this loop
    // finds them only when called from inside one.
    for (auto& chain : renderBusChains)
        if (chain != nullptr)
            chain->resetUnits();

    for (auto* slot : parts.trackSlots.getFastTable())
        if (slot != nullptr)
            if (auto chain = slot->getFxChain())
                chain->resetUnits();
}

void LiveRender::beginAutoStopFade (int& fadeMode) noexcept
{
    // The end of the song may be detected again while the stop is still pending; returning here
    // keeps the running fade from starting over.
    if (parts.autoStopPending.load())
        return;

    parts.autoStopPending.store (true);
    stopFadeLength = stopFadeRemaining = rampLength (renderRate (parts.device.getSampleRate()), 20.0);
    autoStopMessagePosted.store (false);
    stopFadeMode.store (1);
    // The caller's copy is updated too, so the fade begins in the span that found the end and not
    // one span later.
    fadeMode = 1;
}

void LiveRender::noteWrap() noexcept
{
    parts.audioTrackEngine.clickResetRequest.store (true);
    // Stage 3 of the current span has already run when a wrap is found, so the declick takes place
    // at the start of the next span, where the audio from the loop start begins.
    seekDeclickRequest.store (true);
    parts.notices.notePlaybackWrapped();
}

//==============================================================================
void LiveRender::renderBlock (const juce::AudioBuffer<float>* capturedInput, const juce::AudioSourceChannelInfo& info)
{
    const int total = info.numSamples;
    // With a capacity of 2048, a block of 5000 is rendered as 2048, 2048 and 904 samples. An empty
    // block still goes through renderSpan once, so that requests and bookkeeping are handled.
    const int chunk = juce::jmax (1, renderCapacity);

    // A block larger than the buffers were prepared for is rendered in pieces rather than by
    // growing them here.
    for (int done = 0; done < total || (total <= 0 && done == 0); done += chunk)
    {
        const int n = juce::jmin (chunk, juce::jmax (0, total - done));
        juce::AudioSourceChannelInfo piece (info.buffer, info.startSample + done, n);

        if (capturedInput != nullptr && done > 0)
        {
            const int channels = capturedInput->getNumChannels();
            // The captured input may be shorter than the block: with 3000 samples captured, the
            // piece starting at 2048 gets 952 of them. A piece that begins after the input has run
            // out gets none.
            const int available = juce::jmax (0, juce::jmin (n, capturedInput->getNumSamples() - done));
            float* pointers[16] = {};
            // The piece points into the captured buffer at its own offset, so nothing is copied;
            // the cast is needed only because the buffer type takes writable pointers.
            for (int c = 0; c < juce::jmin (16, channels); ++c)
                pointers[c] = const_cast<float*> (capturedInput->getReadPointer (c, done));
            const juce::AudioBuffer<float> inputPiece (pointers, juce::jmin (16, channels), available);
            renderSpan (available > 0 ? &inputPiece : nullptr, piece);
        }
        else
        {
            renderSpan (capturedInput, piece);
        }

        if (total <= 0)
            break;
    }
}

void LiveRender::renderSpan (const juce::AudioBuffer<float>* capturedInput, const juce::AudioSourceChannelInfo& info)
{
    // Stage 1: entry.
    rendersInProgress.fetch_add (1);

    auto* out = info.buffer;
    const int start = info.startSample;
    const int n = juce::jmax (0, info.numSamples);
    const int outChannels = out != nullptr ? out->getNumChannels() : 0;
    const bool haveOutput = out != nullptr && outChannels > 0 && n > 0;

    // The stages below add to the output rather than replace it, so it has to start silent.
    if (haveOutput)
        out->clear (start, n);

    // Each chain is fetched once and kept until the last stage, so the whole span works with the
    // same chains even if one is exchanged meanwhile. The first three belong to the drums, bass
    // and melodic buses, the fourth to the master.
    for (int b = 0; b < 4; ++b)
        renderBusChains[(size_t) b] = parts.fxChains.getBusFxChain (b);

    if (dspResetRequest.exchange (false))
        resetDsp();

    const double rate = renderRate (parts.device.getSampleRate());
    const double speed = parts.transport.getPlaybackRate();
    // The song time this span covers, not the clock time: 480 samples at 48000 Hz and half speed
    // move the song on by 0.005 seconds.
    const double blockSeconds = n / rate * speed;

    // Stage 2: block flags.
    const int rampIn = stopDeclickRemaining;
    // The remaining stop tail was copied into rampIn just before this. Stage 16 needs it after a
    // cancel, to continue from the last output when playback restarts inside that tail.
    if (stopDeclickCancel.exchange (false))
        stopDeclickRemaining = stopDeclickLength = 0;

    // Mode 0 means no fade, 1 a fade in progress and 2 a fade that has ended in silence. Modes 1
    // and 2 both count as stopping, so no source is started or advanced until the mode is cleared.
    int fadeMode = stopFadeMode.load();
    if (fadeMode == 0)
        stopFadeRemaining = stopFadeLength = 0;
    const bool faded = fadeMode == 2;
    const bool stopping = fadeMode == 1 || fadeMode == 2 || parts.autoStopPending.load();

    const auto state = parts.transport.getState();
    const bool tone = parts.playback.isTestToneOn();
    const bool recording = parts.playback.isRecordingAudio();
    const bool audioSolo = parts.audioTrackEngine.anySolo();
    const bool useFile = parts.playback.usesAudioFileSource();
    const bool positionHeld = parts.transport.isPositionHeld();
    // At most one of the two sources runs, and the file has priority. With neither running, a
    // playing transport falls through to the free-running clock in stage 5, which is also where a
    // held position leads.
    const bool playFile = state == TransportState::playing && useFile && ! tone && ! positionHeld && ! stopping;
    const bool playMidi = ! playFile && state == TransportState::playing && parts.midiPlayer.isLoaded() && ! tone
                          && ! positionHeld && ! stopping;
    const double pos = parts.playback.getCurrentPosition();
    bool wasPlaying = previousBlockPlaying;
    if (playStartRearm.exchange (false))
        wasPlaying = false;

    // Stage 3: declicks decided at the block start.
    const bool switched = state == TransportState::playing && wasPlaying && useFile != previousBlockUsedAudioFile && ! tone && ! stopping;
    bool seek = false;
    // A request is taken only while playing, so one made while stopped waits for the next start. A
    // test tone or a stop fade uses it up without a declick.
    if (state == TransportState::playing)
        seek = seekDeclickRequest.exchange (false) && ! tone && ! stopping;
    // A start within the first 5 ms of the song gets no ramp, so the attack of its first note
    // stays intact, unless a stop tail is still sounding.
    const bool startRamp = state == TransportState::playing && ! wasPlaying && (pos > 0.005 || rampIn > 0) && ! tone && ! stopping;

    if (state != TransportState::playing || faded || tone)
    {
        declickFadeInRemaining = declickFadeInLength = declickHoldRemaining = declickHoldLength = 0;
    }
    else if (switched)
    {
        // The old source's tails must not run on under the new one. Clearing them causes a jump,
        // which the 15 ms crossfade from the last output sample then covers.
        resetDsp();
        if (useFile)
            audioFileRamp.resetRequest.store (true);
        const int length = rampLength (rate, 15.0);
        declickFadeInRemaining = declickFadeInLength = declickHoldRemaining = declickHoldLength = length;
        declickHeld = lastOutput;
    }
    else if (seek)
    {
        const int length = rampLength (rate, 12.0);
        declickFadeInRemaining = declickFadeInLength = length;
        declickHeld = lastOutput;
        const bool heldAudible = std::abs (declickHeld[0]) > 1e-5f || std::abs (declickHeld[1]) > 1e-5f;
        // A seek out of silence has nothing to fade out, so only the fade-in runs.
        declickHoldRemaining = declickHoldLength = heldAudible ? length : 0;
    }

    // Stage 4: mix ramps.
    const float masterTarget = getMasterTarget();
    const float sendATarget = parts.sends.getSendReturnTarget (0);
    const float sendBTarget = parts.sends.getSendReturnTarget (1);
    // Here the ramps only jump, on first use, on request or after a rate change. In the other
    // spans the targets reach them through stages 13 and 15.
    if (mixRamps.resetRequest.exchange (false) || ! mixRamps.ready || std::abs (rate - mixRamps.preparedRate) > 0.5)
    {
        for (auto* ramp : { &mixRamps.master, &mixRamps.sendA, &mixRamps.sendB })
            ramp->reset (rate, 0.012);
        mixRamps.master.setCurrentAndTargetValue (masterTarget);
        mixRamps.sendA.setCurrentAndTargetValue (sendATarget);
        mixRamps.sendB.setCurrentAndTargetValue (sendBTarget);
        mixRamps.preparedRate = rate;
        mixRamps.ready = true;
    }

    // Stage 5: source and transport clock.
    const auto start0 = parts.transport.getLoopStart(), end0 = parts.transport.getLoopEnd();
    const bool loopOn = parts.transport.isLoopEnabled();
    const bool validRegion = start0 >= 0.0 && end0 > start0;

    if (playFile)
    {
        if (haveOutput)
            parts.playback.getAudioFile().render (info);

        // A soloed audio track fades the file out, but the file is still rendered so that its
        // position moves on. Once the gain has reached zero the span is cleared instead of
        // multiplied.
        audioFileRamp.setTarget (audioSolo ? 0.0f : 1.0f, rate);
        if (haveOutput)
        {
            if (audioFileRamp.value.isSmoothing())
                applyRampToRange (audioFileRamp.value, *out, start, n);
            else if (audioFileRamp.value.getCurrentValue() <= 1e-6f)
                out->clear (start, n);
        }

        const auto t = parts.playback.getAudioFile().getPosition();
        // A position up to 20 ms before the loop start is tolerated, so that a restart landing
        // slightly early does not wrap again. With a loop from 4 to 8 seconds, 3.99 plays on,
        // while 3.97 and 8.0 jump to 4.
        if (loopOn && validRegion && (t < start0 - 0.02 || t >= end0))
        {
            parts.playback.getAudioFile().restartFrom (start0);
            noteWrap();
        }

        parts.transport.setHeldPosition (parts.playback.getAudioFile().getPosition());

        if (parts.playback.getAudioFile().hasStreamFinished())
        {
            const auto len = parts.playback.getAudioFile().getLength();
            const auto totalLength = parts.playback.getTotalLength();
            // When the file ends there are three ways on: wrap if looping and nothing else is
            // longer, let the clock run on if recording or if the song outlasts the file, or fade
            // to a stop. A file of 10 seconds in a song of 12 takes the second way. The 20 ms keep
            // rounding differences between the two lengths from counting as a longer song.
            if (! recording && loopOn && totalLength <= len + 0.02)
            {
                parts.playback.getAudioFile().restartFrom (juce::jmax (start0, 0.0));
                noteWrap();
            }
            else if (recording || totalLength > len + 0.02)
            {
                parts.transport.setHeldPosition (juce::jmax (pos + blockSeconds, len));
                // Holding the position turns playFile off from the next span on, so the last
                // branch of this stage moves the clock from there.
                parts.transport.setPositionHeld (true);
            }
            else
            {
                beginAutoStopFade (fadeMode);
            }
        }
    }
    else
    {
        // The next time the file plays, its gain jumps straight to the target instead of gliding
        // from a stale value.
        audioFileRamp.ready = false;

        if (playMidi)
        {
            parts.midiPlayer.setPlaying (true);
            if (haveOutput)
            {
                const int c = juce::jmin (outChannels, midiScratch.getNumChannels());
                // The player renders into a view of exactly this span's length over the scratch,
                // which is then added to the output at the span's offset.
                juce::AudioBuffer<float> view (midiScratch.getArrayOfWritePointers(), c, n);
                view.clear();
                parts.midiPlayer.dispatchBlock (view, n);
                for (int ch = 0; ch < c; ++ch)
                    out->addFrom (ch, start, view, ch, 0, n);
            }

            parts.transport.setHeldPosition (parts.midiPlayer.getPositionSeconds());

            // The player clears its playing state when it reaches its end, so the other branch is
            // the end of the sequence and offers the same three ways on as the file.
            if (parts.midiPlayer.isPlaying())
            {
                const auto t = parts.midiPlayer.getPositionSeconds();
                if (loopOn && validRegion && (t < start0 - 0.02 || t >= end0))
                {
                    parts.midiPlayer.setPositionSeconds (start0);
                    parts.transport.setHeldPosition (start0);
                    noteWrap();
                }
            }
            else
            {
                const auto len = parts.midiPlayer.getLengthSeconds();
                const auto totalLength = parts.playback.getTotalLength();
                if (! recording && loopOn && totalLength <= len + 0.02)
                {
                    const double v = validRegion ? start0 : 0.0;
                    parts.midiPlayer.setPositionSeconds (v);
                    parts.midiPlayer.setPlaying (true);
                    parts.transport.setHeldPosition (v);
                    noteWrap();
                }
                else if (recording || totalLength > len + 0.02)
                {
                    parts.transport.setHeldPosition (juce::jmax (pos + blockSeconds, len));
                    parts.transport.setPositionHeld (true);
                }
                else
                {
                    beginAutoStopFade (fadeMode);
                }
            }
        }
        else if (state == TransportState::playing && ! tone && ! stopping)
        {
            // Nothing supplies a position here, so the clock is moved on by the span's length.
            // This carries audio tracks and recordings past the end of the file or sequence.
            parts.transport.setPositionHeld (true);
            double p = pos + blockSeconds;

            if (loopOn && validRegion)
            {
                if (p < start0 - 0.02 || p >= end0)
                {
                    p = start0;
                    noteWrap();
                    // After a wrap the source takes over again only if the loop start lies within
                    // it. For a file of 10 seconds and a loop from 12 to 16, the clock stays
                    // free-running.
                    if (parts.playback.usesAudioFileSource() && parts.playback.getAudioFile().getLength() > start0)
                    {
                        parts.transport.setPositionHeld (false);
                        parts.playback.getAudioFile().restartFrom (start0);
                    }
                    else if (parts.midiPlayer.isLoaded() && parts.midiPlayer.getLengthSeconds() > start0)
                    {
                        parts.transport.setPositionHeld (false);
                        parts.midiPlayer.setPositionSeconds (start0);
                        parts.midiPlayer.setPlaying (true);
                    }
                }
            }
            else if (loopOn)
            {
                // Looping without a valid region wraps the whole song from its total length back
                // to 0.
                const auto totalLength = parts.playback.getTotalLength();
                if (totalLength > 0.0 && p >= totalLength)
                {
                    p = 0.0;
                    noteWrap();
                    if (parts.playback.usesAudioFileSource())
                    {
                        parts.transport.setPositionHeld (false);
                        parts.playback.getAudioFile().restartFrom (0.0);
                    }
                    else if (parts.midiPlayer.isLoaded())
                    {
                        parts.transport.setPositionHeld (false);
                        parts.midiPlayer.setPositionSeconds (0.0);
                        parts.midiPlayer.setPlaying (true);
                    }
                }
            }
            else if (! recording && ! parts.transport.isMidiRecordMode())
            {
                const auto totalLength = parts.playback.getTotalLength();
                // Send returns that still ring put the automatic stop off by up to two seconds: a
                // song of 60 seconds then stops at 62. A muted return or one turned down to
                // nothing does not count, as its tail cannot be heard. The tail state comes from
                // the previous span, because the returns run later.
                const bool tailA = sendAReturnState.tailActive && ! parts.sends.isSendReturnMuted (0)
                                   && parts.sends.getSendReturnGain (0) > 1e-5f;
                const bool tailB = sendBReturnState.tailActive && ! parts.sends.isSendReturnMuted (1)
                                   && parts.sends.getSendReturnGain (1) > 1e-5f;
                const auto end = totalLength > 0.0 && (tailA || tailB) ? totalLength + 2.0 : totalLength;
                if (totalLength > 0.0 && p >= end)
                {
                    // The reported position goes back to the song's end, so waiting for the tails
                    // does not leave it beyond the song.
                    p = totalLength;
                    beginAutoStopFade (fadeMode);
                }
            }

            parts.transport.setHeldPosition (p);
        }
    }

    const bool filePlays = playFile;

    // Stage 6: note repeat. The events live on the stack; the generator writes at most 128.
    std::array<NoteRepeatEvent, MpcNoteRepeat::maxEventsPerBlock> repeatEvents;
    int repeatCount = 0;
    // The device's own rate is tested rather than the fallback, so no repeats are generated until
    // the device has one.
    if (parts.device.getSampleRate() > 0.0 && n > 0)
    {
        const double tempo = parts.transport.getBpm();
        // The tempo used for the beat position is kept between 30 and 300, with 120 standing in
        // for zero. At 120, two seconds into the song is beat 4.
        const double beatTempo = tempo > 0.0 ? juce::jlimit (30.0, 300.0, tempo) : 120.0;
        NoteRepeatBlockInfo repeatInfo;
        repeatInfo.sampleRate = parts.device.getSampleRate();
        repeatInfo.numSamples = n;
        repeatInfo.synced = playFile || playMidi || (state == TransportState::playing && parts.transport.isPositionHeld());
        repeatInfo.positionSeconds = pos;
        repeatInfo.positionBeats = juce::jmax (pos, 0.0) * beatTempo / 60.0;
        repeatInfo.tempoBpm = tempo;
        repeatInfo.rate = speed;
        repeatInfo.fullLevel = parts.pads.isFullLevel();
        repeatInfo.record = parts.transport.isMidiRecordMode();
        repeatCount = parts.pads.getNoteRepeat().renderRepeats (repeatInfo, repeatEvents.data());
        // While the file plays the slots are not rendered as usual, and stage 10 gives the events
        // to the pad samplers itself. Dispatching them here as well would act on them twice.
        if (repeatCount > 0 && ! filePlays)
            parts.pads.dispatchNoteRepeatEvents (repeatEvents.data(), repeatCount);
    }
    const NoteRepeatEvent* const blockEvents = repeatCount > 0 ? repeatEvents.data() : nullptr;

    // Notes which tracks the audition branch renders through their slots, so that stage 10 does
    // not render their pad samplers a second time.
    auditionRendered.fill (false);

    // Stage 7: send accumulators.
    if (! tone && n > 0)
    {
        // Tracks, auditions and audio tracks all add to these two buffers before stage 13 reads
        // them. Under a test tone they are neither cleared nor passed on.
        sendABuffer.clear (0, n);
        sendBBuffer.clear (0, n);
    }

    // Stage 8: track instruments.
    bool slotSolo = false;
    float vocalSum = 0.0f;
    auto* sendA = tone ? nullptr : &sendABuffer;
    auto* sendB = tone ? nullptr : &sendBBuffer;

    // With a sequence as source the tracks go on sounding under the stop fade, so their notes fade
    // out instead of being cut. With a file as source, or once the fade has ended, they are left
    // out.
    if (! filePlays && fadeMode != 2 && ! (fadeMode == 1 && parts.playback.usesAudioFileSource()))
    {
        parts.trackSlots.readPublished ([&] (const TrackSlots::SlotList* published)
        {
            if (published == nullptr)
                return;

            const auto& live = *published;

            // The whole list is searched before any track is rendered, since one solo decides
            // whether the others are heard. The result also reaches the audio tracks in stage 9,
            // as their external solo.
            for (auto* slot : live)
                slotSolo = slotSolo || slot->isSoloed();
            const bool soloActive = slotSolo || audioSolo;

            MixRender::TrackBlock tracks;
            tracks.out = out;
            tracks.start = start;
            tracks.numSamples = n;
            tracks.busBuffers = { &drumsBusBuffer, &bassBusBuffer, &melodicBusBuffer };
            for (size_t b = 0; b < 3; ++b)
                if (renderBusChains[b] != nullptr && renderBusChains[b]->hasActiveUnits())
                    tracks.busChains[b] = renderBusChains[b].get();
            tracks.chainScratch = &chainScratch;
            tracks.emptyMidi = &emptyMidi;
            tracks.sendA = sendA;
            tracks.sendB = sendB;
            tracks.events = blockEvents;
            tracks.numEvents = repeatCount;
            tracks.soloActive = soloActive;
            // Each of the first sixteen tracks has one bit: an audition on track 3 sets the value
            // 8. The call also uses up n samples of that track's preview time, so it must be made
            // once per span.
            for (int i = 0; i < juce::jmin (16, (int) live.size()); ++i)
                if (parts.audition.consumePreviewActivity (i, n))
                    tracks.auditioning |= 1u << i;

            const auto rendered = MixRender::renderTracks (live, tracks);
            vocalSum = rendered.vocalSquares;

            // Room reverb: only when nothing else gives the mix a space.
            const bool reverbInUse = MixRender::spaceGivenElsewhere (
                rendered.reverbSendInUse || parts.audioTrackEngine.hasActiveSend (0),
                { renderBusChains[0].get(), renderBusChains[1].get(), renderBusChains[2].get(), renderBusChains[3].get() });
            // The reverb fades in and out through its ramp rather than being switched, so starting
            // playback or turning up a reverb send makes no step in the sound.
            roomReverbRamp.setTarget (! tone && state == TransportState::playing && parts.midiPlayer.isLoaded() && n > 0 && ! reverbInUse ? 1.0f : 0.0f, rate);
            MixRender::roomReverb (roomReverb, roomReverbActive, roomReverbRamp.value, haveOutput ? out : nullptr, start, n,
                                   mixScratch);
        });
    }

    else if (! tone && parts.audition.isSounding())
    {
        // Audition only: auditioned tracks still sound while the file plays or the stop fade runs.
        parts.trackSlots.readPublished ([&] (const TrackSlots::SlotList* published)
        {
            const int count = published != nullptr ? juce::jmin (16, (int) published->size()) : 0;
            for (int i = 0; i < count; ++i)
            {
                auto& slot = *(*published)[(size_t) i];
                if (! parts.audition.consumePreviewActivity (i, n) || slot.isMuted() || n <= 0)
                    continue;

                auditionRendered[(size_t) i] = true;
                auto chain = slot.getFxChain();
                if (chain == nullptr || ! chain->hasActiveUnits())
                {
                    // Without active effects the slot can write straight into the output and add
                    // its own sends.
                    if (out != nullptr)
                        slot.renderBlock (*out, start, n, nullptr, 0, sendA, sendB, false);
                    continue;
                }

                chainScratch.clear (0, n);
                // With active effects the slot renders dry and without sends. Levels and sends are
                // taken after the chain has run, so both reflect the processed sound.
                slot.renderBlock (chainScratch, 0, n, nullptr, 0, nullptr, nullptr, false);
                juce::AudioBuffer<float> view (chainScratch.getArrayOfWritePointers(), 2, n);
                chain->process (view, 0, n, emptyMidi);
                slot.measureLevels (view, n);
                slot.addSends (view, n, sendA, sendB);
                if (out != nullptr)
                    mixByChannelRule (*out, start, view, n);
            }
        });

        parts.audition.settleTails();
    }

    // Stage 9: audio tracks.
    AudioTrackEngine::RenderContext context;
    context.sampleRate = rate;
    context.numSamples = n;
    context.bpm = parts.transport.getBpm();
    context.playbackRateRatio = speed;
    context.externalSolo = slotSolo;
    context.recording = recording;
    context.sendABuffer = sendA;
    context.sendBBuffer = sendB;
    context.positionSeconds = pos;

    if (state == TransportState::playing && ! faded)
    {
        // The audio tracks follow their own running clock while the transport stays within 5 ms of
        // it, which keeps small jitter in the reported position from causing clicks. With the
        // clock at 10.000, a reported 10.003 is ignored and 10.2 is adopted. A start, a source
        // switch or a seek always adopts the reported position.
        if (audioTrackClockValid && wasPlaying && ! switched && ! seek && std::abs (pos - audioTrackClock) <= 0.005)
            context.positionSeconds = audioTrackClock;
        audioTrackClock = context.positionSeconds + blockSeconds;
        audioTrackClockValid = true;
        context.playing = true;
    }
    else
    {
        audioTrackClockValid = false;
    }

    // The block's input, also handed to the visualisation listeners.
    const juce::AudioBuffer<float>* input = nullptr;
    juce::AudioBuffer<float> separateView;
    if (! tone && ! faded)
    {
        input = capturedInput;
        // When no input was handed in, the separate input is read here, but only if the scratch
        // holds the whole span, because it may not grow on this thread.
        if (input == nullptr && parts.audioInputs.getSeparateInput().isActive() && ! liveOutputSuspended.load()
            && captureScratch.getNumChannels() >= 1 && captureScratch.getNumSamples() >= n)
        {
            const int c = parts.audioInputs.getSeparateInput().readBlock (captureScratch, n, rate);
            if (c >= 1)
            {
                separateView.setDataToReferTo (captureScratch.getArrayOfWritePointers(), juce::jmin (c, 16), n);
                input = &separateView;
            }
        }
        context.inputBuffer = input;

        float audioVocal = 0.0f;
        if (out != nullptr)
            audioVocal = parts.audioTrackEngine.renderBlock (context, *out, start);
        // Both parts are sums of squares, so the root is taken once, after they have been added.
        parts.vocalLevel.store (std::sqrt (vocalSum + audioVocal));
    }

    // Stage 10: while the file plays, pad tracks sound from their samplers directly, each started
    // or released at its repeat events' offsets.
    if (filePlays && haveOutput)
    {
        for (size_t i = 0; i < parts.pads.getSamplers().size(); ++i)
        {
            if (auditionRendered[i])
                continue;

            auto& sampler = parts.pads.getSamplers()[i];
            // Uses the same track sharing as the pads: an event for track 20 belongs to sampler
            // 15.
            const auto ours = [i] (const NoteRepeatEvent& e)
            { return e.padVoice && (size_t) juce::jlimit (0, 15, e.trackIndex) == i; };
            int c = 0;
            bool any = false;
            for (int k = 0; k < repeatCount; ++k)
            {
                const auto& e = repeatEvents[(size_t) k];
                if (! ours (e))
                    continue;
                any = true;
                // The sampler is rendered up to each event before the event is applied, so hits
                // fall on their exact sample. With 512 samples and events at 100 and 300, it
                // renders 0 to 100, 100 to 300 and 300 to 512. An event with an offset already
                // passed takes effect at the current point.
                if (e.sampleOffset >= c)
                {
                    const int until = juce::jmin (e.sampleOffset, n);
                    if (until > c)
                        sampler.renderBlock (*out, start + c, until - c);
                    c = until;
                }
                if (e.noteOn)
                    sampler.triggerPad (e.samplerPad, e.velocity, e.tuneSemitones, e.decayMs, e.cutoffHz);
                else
                    sampler.releasePad (e.samplerPad);
            }

            if (any)
            {
                // After an event the rest is rendered without asking whether the sampler sounds;
                // without events a silent sampler is skipped.
                if (c < n)
                    sampler.renderBlock (*out, start + c, n - c);
            }
            else if (sampler.isSounding())
            {
                sampler.renderBlock (*out, start, n);
            }
        }
    }

    // Stage 11: preview sampler.
    if (haveOutput && parts.pads.getPreviewSampler().isSounding())
        parts.pads.getPreviewSampler().renderBlock (*out, start, n);

    // Stage 12: test tone.
    if (tone && parts.device.getSampleRate() > 0.0 && haveOutput)
    {
        // The phase is kept between spans so that the wave continues without a step, and is
        // wrapped each turn so that it does not grow and lose precision.
        double phase = testTonePhase.load();
        const double step = 2764.601535159018 / parts.device.getSampleRate();
        for (int i = 0; i < n; ++i)
        {
            const auto v = (float) std::sin (phase) * 0.25f;
            out->setSample (0, start + i, v);
            if (outChannels > 1)
                out->setSample (1, start + i, v);
            phase += step;
            if (phase >= juce::MathConstants<double>::twoPi)
                phase -= juce::MathConstants<double>::twoPi;
        }
        testTonePhase.store (phase);
    }

    // Stage 13: send returns.
    if (! tone && ! faded && n >= 1 && outChannels >= 1)
    {
        MixRender::returnSend (sendAReturnState, parts.sends.getSendReverb(), sendABuffer, (int) (rate * 0.25), mixRamps.sendA, sendATarget,
                               parts.sends.isSendReturnMuted (0), &sendAMeters, *out, start, n, emptyMidi);
        const int delayLimit = parts.sends.getDelayTailSamples (rate);
        MixRender::returnSend (sendBReturnState, parts.sends.getSendDelay(), sendBBuffer, delayLimit, mixRamps.sendB, sendBTarget,
                               parts.sends.isSendReturnMuted (1), &sendBMeters, *out, start, n, emptyMidi);
    }
    else
    {
        // No return runs in this case, so the meters are cleared instead of showing their last
        // reading.
        sendAMeters.clear();
        sendBMeters.clear();
    }

    // Stages 14 and 15: master chain, equaliser, gain and limiter.
    MixRender::master (renderBusChains[3].get(), parts.playbackEq, mixRamps.master, masterTarget, masterLimiter,
                       haveOutput ? out : nullptr, start, n, ! tone && out != nullptr && n > 0,
                       tone ? MixRender::Ceiling::clip : MixRender::Ceiling::limiter, emptyMidi);

    // Stage 16: start ramp.
    if (startRamp && haveOutput)
    {
        // This has to wait until the output is finished, because it looks at the span's first
        // sample. A start inside a stop tail always fades over from the last output; any other
        // start gets a fade-in only if that sample is above 0.02, where it would click.
        std::array<float, 2> held {};
        bool setUp = rampIn > 0;
        if (rampIn > 0)
            held = lastOutput;
        else
            setUp = std::abs (out->getSample (0, start)) > 0.02f
                    || std::abs (out->getSample (outChannels > 1 ? 1 : 0, start)) > 0.02f;

        if (setUp)
        {
            const int length = rampLength (rate, 12.0);
            declickFadeInRemaining = declickFadeInLength = length;
            declickHeld = held;
            const bool audible = std::abs (held[0]) > 1e-5f || std::abs (held[1]) > 1e-5f;
            declickHoldRemaining = declickHoldLength = audible ? length : 0;
        }
    }

    // Stage 17: declick crossfade.
    if (declickFadeInRemaining > 0 || declickHoldRemaining > 0)
    {
        if (! haveOutput)
        {
            // Spans without output still count down, so the declick lasts the same time either
            // way.
            declickFadeInRemaining = juce::jmax (0, declickFadeInRemaining - n);
            declickHoldRemaining = juce::jmax (0, declickHoldRemaining - n);
        }
        else
        {
            const float fadeLength = (float) juce::jmax (1, declickFadeInLength);
            const float holdLength = (float) juce::jmax (1, declickHoldLength);
            for (int i = 0; i < n && (declickFadeInRemaining > 0 || declickHoldRemaining > 0); ++i)
            {
                float gIn = 1.0f, gHold = 0.0f;
                // Both gains follow half a cosine and move one step per sample. With a length of
                // 576 the fade-in begins at 0 and is at 0.5 after 288 samples, while the hold
                // falls from almost 1 to exactly 0 on its last sample.
                if (declickFadeInRemaining > 0)
                    gIn = (1.0f - std::cos ((fadeLength - (float) declickFadeInRemaining--) * pi / fadeLength)) * 0.5f;
                if (declickHoldRemaining > 0)
                    gHold = (std::cos ((holdLength - (float) declickHoldRemaining-- + 1.0f) * pi / holdLength) + 1.0f) * 0.5f;

                // The held value is the constant last sample from before the jump, so the output
                // leaves from that level and glides into the new sound. Only the first two
                // channels have one; the others just fade in.
                out->setSample (0, start + i, gHold * declickHeld[0] + gIn * out->getSample (0, start + i));
                if (outChannels > 1)
                    out->setSample (1, start + i, gHold * declickHeld[1] + gIn * out->getSample (1, start + i));
                for (int ch = 2; ch < outChannels; ++ch)
                    out->setSample (ch, start + i, gIn * out->getSample (ch, start + i));
            }
        }
    }

    // Stage 18: stop fade.
    if (fadeMode == 1)
    {
        if (! haveOutput)
        {
            stopFadeRemaining = juce::jmax (0, stopFadeRemaining - n);
        }
        else
        {
            const float length = (float) juce::jmax (1, stopFadeLength);
            for (int i = 0; i < n; ++i)
            {
                // Once the fade has counted down, the gain stays 0 for the rest of the span.
                float g = 0.0f;
                if (stopFadeRemaining > 0)
                    g = (std::cos ((length - (float) stopFadeRemaining--) / length * pi) + 1.0f) * 0.5f;
                for (int ch = 0; ch < outChannels; ++ch)
                    out->getWritePointer (ch, start)[i] *= g;
            }
        }

        // The tails are cleared only after silence is reached, where the reset cannot be heard.
        // Mode 2 keeps the output silent while the stop travels to the message thread, and the
        // exchange makes sure it is posted once.
        if (stopFadeRemaining <= 0)
        {
            resetDsp();
            stopFadeMode.store (2);
            if (! autoStopMessagePosted.exchange (true) && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
                autoStopTrigger.triggerAsyncUpdate();
        }
    }
    else if (fadeMode == 2 && haveOutput)
    {
        out->clear (start, n);
    }

    // Stage 19: stop declick.
    if (stopDeclickRequest.exchange (false))
    {
        // After a stop the sources fall silent at once. The last sample of the previous span is
        // therefore added back with a falling gain, which glides the output to zero over 18 ms.
        // Stage 20 must come later, as it overwrites that sample.
        stopDeclickHeld = lastOutput;
        const bool audible = std::abs (stopDeclickHeld[0]) > 1e-5f || std::abs (stopDeclickHeld[1]) > 1e-5f;
        stopDeclickLength = stopDeclickRemaining = audible ? rampLength (rate, 18.0) : 0;
    }
    if (stopDeclickRemaining > 0)
    {
        // The tail is added after the master gain, so a muted or closed master has to cancel it
        // here or it would still be heard.
        if (isMasterMuted() || getMasterGain() <= 1e-4f || outChannels == 0 || n < 1
            || out == nullptr)
        {
            stopDeclickRemaining = stopDeclickLength = 0;
        }
        else
        {
            const float length = (float) juce::jmax (1, stopDeclickLength);
            for (int i = 0; i < n && stopDeclickRemaining > 0; ++i, --stopDeclickRemaining)
            {
                const float g = (std::cos ((length - (float) stopDeclickRemaining + 1.0f) * pi / length) + 1.0f) * 0.5f;
                out->getWritePointer (0, start)[i] += g * stopDeclickHeld[0];
                if (outChannels > 1)
                    out->getWritePointer (1, start)[i] += g * stopDeclickHeld[1];
            }
        }
    }

    // Stage 20: bookkeeping.
    if (haveOutput)
    {
        // A value that is not finite would be carried into later declicks through the held sample,
        // so it is stored as 0.
        const auto last = [] (float v) { return std::isfinite (v) ? v : 0.0f; };
        lastOutput[0] = last (out->getSample (0, start + n - 1));
        lastOutput[1] = last (out->getSample (outChannels > 1 ? 1 : 0, start + n - 1));
    }
    else
    {
        lastOutput = {};
    }
    previousBlockUsedAudioFile = useFile;
    // The mode is read again because stage 18 may have just changed it. A span that ended in
    // silence counts as not playing, so the next start gets its ramp.
    previousBlockPlaying = state == TransportState::playing && stopFadeMode.load() != 2;

    // Stage 21: master meters.
    if (! isMasterMuted() && haveOutput)
    {
        masterMeters.measure (*out, start, n);
        // The level is the mean of the two channels, while the peak below takes the louder one. A
        // muted master reads zero even though a signal reaches this point.
        masterLevel.store ((masterMeters.rmsLeft.load() + masterMeters.rmsRight.load()) * 0.5f, std::memory_order_relaxed);
        masterPeak.store (juce::jmax (masterMeters.peakLeft.load(), masterMeters.peakRight.load()), std::memory_order_relaxed);
    }
    else
    {
        masterMeters.clear();
        masterLevel.store (0.0f, std::memory_order_relaxed);
        masterPeak.store (0.0f, std::memory_order_relaxed);
    }

    // Stage 22: visualisation listeners.
    if (haveOutput)
        parts.notices.callVisualizationListeners (*out, start, n, input);

    // Stage 23: metronome click, neither metered nor seen by the listeners.
    if (! tone && ! liveOutputSuspended.load() && out != nullptr)
        parts.audioTrackEngine.renderMetronome (context, *out, start);

    // Stage 24: exit.
    for (auto& chain : renderBusChains)
        chain.reset();
    // Counted down last, after the chains are let go, so the count covers every use the span makes
    // of shared state. A call from the device holds a second count of its own around this one.
    rendersInProgress.fetch_sub (1);
}
} // namespace hxv

//==============================================================================
// Device side: the buffers the render uses, and the callback's channel handling.
namespace hxv
{
void LiveRender::prepare (int b, double x)
{
    emptyMidi.ensureSize (256);
    const double rate = x > 0.0 ? x : 44100.0;
    // Twice the block size, and at least 2048, leaves room for a device that delivers more than it
    // announced: 512 gives 2048, 4096 gives 8192. Longer blocks are cut up in renderBlock.
    const int capacity = juce::jmax (2048, 2 * b);
    renderCapacity = capacity;
    parts.device.updatePlayheadLatency (b, x);

    parts.mixerGraph.prepareToPlay (rate, juce::jmax (1, b));
    parts.playbackEq.prepare (x > 8000.0 ? x : 44100.0);
    parts.playbackEq.resetState();
    for (auto& sampler : parts.pads.getSamplers())
        sampler.setSampleRate (rate);
    parts.pads.getPreviewSampler().setSampleRate (rate);

    // Sixteen channels match the limit on device inputs in renderDeviceBlock. The last argument
    // keeps memory that is already large enough instead of allocating again.
    captureScratch.setSize (16, capacity, false, true, true);
    for (auto* buffer : { &deviceScratch, &midiScratch, &chainScratch, &drumsBusBuffer, &bassBusBuffer,
                          &melodicBusBuffer, &sendABuffer, &sendBBuffer, &mixScratch })
    {
        buffer->setSize (2, capacity, false, true, true);
        buffer->clear();
    }

    parts.playback.getAudioFile().prepare (juce::jmax (1, b), rate);
    masterLimiter.prepare (rate, capacity);

    MixRender::setUpRoomReverb (roomReverb, rate);
    roomReverbActive = false;
    parts.sends.prepare (rate, capacity);

    resetState();
}

void LiveRender::release()
{
    parts.playback.getAudioFile().release();
    parts.audioTrackEngine.releaseResources();
    parts.mixerGraph.releaseResources();
    parts.playbackEq.resetState();
    // Voices and tails are ended here so that nothing left from this session sounds when the
    // device starts again.
    parts.pads.stopAllPadVoices();
    parts.pads.getPreviewSampler().stopAllVoices();
    masterLimiter.reset();
    roomReverb.reset();
    roomReverbActive = false;
    parts.sends.reset();
    resetState();
}

void LiveRender::renderDeviceBlock (const float* const* inputs, int numInputs, float* const* outputs, int numOutputs,
                                    int n)
{
    if (n <= 0)
        return;

    const auto clearOutputs = [&]
    {
        for (int c = 0; c < numOutputs; ++c)
            if (outputs[c] != nullptr)
                juce::FloatVectorOperations::clear (outputs[c], n);
    };

    // Checked before and after counting, so that a suspension set meanwhile holds for this block.
    if (liveOutputSuspended.load())
    {
        clearOutputs();
        return;
    }
    rendersInProgress.fetch_add (1);
    if (liveOutputSuspended.load())
    {
        clearOutputs();
        rendersInProgress.fetch_sub (1);
        return;
    }

    const juce::AudioBuffer<float>* input = nullptr;
    juce::AudioBuffer<float> inputView;
    const int channelsIn = juce::jmin (16, numInputs);
    if (parts.audioInputs.getSeparateInput().isActive())
    {
        // Read no more than the prepared scratch holds rather than growing it here; the separate
        // capture meters itself.
        const int count = juce::jmin (n, captureScratch.getNumSamples());
        // The separate input is always read into a scratch of full width, and only the channels it
        // reports are then shown to the render.
        if (captureScratch.getNumChannels() >= 16 && count > 0)
        {
            const auto rate = parts.device.getSampleRate();
            auto& separate = parts.audioInputs.getSeparateInput();
            const int c = separate.readBlock (captureScratch, count, rate > 0.0 ? rate : 48000.0);
            if (c > 0)
            {
                inputView.setDataToReferTo (captureScratch.getArrayOfWritePointers(), juce::jmin (c, 16), count);
                input = &inputView;
            }
        }

        parts.audioInputs.setMainInputLevels (0.0f, 0.0f, -1);
    }
    else if (const int captured = juce::jmin (n, captureScratch.getNumSamples());
             channelsIn > 0 && inputs != nullptr && captureScratch.getNumChannels() >= channelsIn && captured > 0)
    {
        // A block longer than prepared keeps its first part as input rather than growing the scratch.
        float peakAll = 0.0f, rmsSum = 0.0f;
        int loudest = -1;
        for (int c = 0; c < channelsIn; ++c)
        {
            // A missing input channel is written as silence, which keeps the channels after it at
            // their own numbers.
            if (inputs[c] != nullptr)
                captureScratch.copyFrom (c, 0, inputs[c], captured);
            else
                captureScratch.clear (c, 0, captured);
            const auto peak = captureScratch.getMagnitude (c, 0, captured);
            rmsSum += captureScratch.getRMSLevel (c, 0, captured);
            if (peak > peakAll)
                peakAll = peak, loudest = c;
        }
        // The level is averaged over the channels and the loudest one is reported by index: peaks
        // of 0.1 and 0.4 report channel 1. Below 0.00001 the index is -1, so noise near zero does
        // not pick a channel.
        parts.audioInputs.setMainInputLevels (peakAll, rmsSum / (float) channelsIn, peakAll > 1e-5f ? loudest : -1);
        inputView.setDataToReferTo (captureScratch.getArrayOfWritePointers(), channelsIn, captured);
        input = &inputView;
    }
    else
    {
        parts.audioInputs.setMainInputLevels (0.0f, 0.0f, -1);
    }

    // The render fills a stereo pair, so further device outputs are silenced here and do not
    // repeat old memory.
    for (int c = 2; c < numOutputs; ++c)
        if (outputs[c] != nullptr)
            juce::FloatVectorOperations::clear (outputs[c], n);

    if (numOutputs >= 2 && outputs[0] != nullptr && outputs[1] != nullptr)
    {
        // The buffer wraps the device's own channels, so the render writes into them without a
        // copy.
        juce::AudioBuffer<float> out (outputs, 2, n);
        renderBlock (input, juce::AudioSourceChannelInfo (&out, 0, n));
    }
    else
    {
        // Mono or missing outputs: render stereo into the scratch in pieces it can hold.
        const int capacity = deviceScratch.getNumSamples();
        for (int done = 0; done < n; done += capacity)
        {
            const int piece = juce::jmin (capacity, n - done);
            juce::AudioBuffer<float> scratch (deviceScratch.getArrayOfWritePointers(), 2, piece);
            // The captured input goes with the first piece only. Both scratches are prepared to
            // the same length, so the first piece already spans all the input that was kept.
            renderBlock (done == 0 ? input : nullptr, juce::AudioSourceChannelInfo (&scratch, 0, piece));

            if (numOutputs == 1 && outputs[0] != nullptr)
            {
                auto* dest = outputs[0] + done;
                // A single output gets the mean of both sides, which cannot exceed the louder of
                // them: 0.6 and 0.2 give 0.4.
                for (int i = 0; i < piece; ++i)
                    dest[i] = (scratch.getSample (0, i) + scratch.getSample (1, i)) * 0.5f;
            }
            else
            {
                // Reached with two or more outputs of which one of the first two is missing; the
                // one that exists still gets its own side.
                for (int c = 0; c < juce::jmin (2, numOutputs); ++c)
                    if (outputs[c] != nullptr)
                        juce::FloatVectorOperations::copy (outputs[c] + done, scratch.getReadPointer (c), piece);
            }
        }
    }

    rendersInProgress.fetch_sub (1);
}
} // namespace hxv
