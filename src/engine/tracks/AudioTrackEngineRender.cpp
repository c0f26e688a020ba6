/*
 * Audio moves from renderBlock, which cuts a block into pieces that fit the scratch buffers,
 * through renderTracks, which gathers what the tracks share, to renderTrack, which mixes one track
 * and adds it to the sends and the output. Tracks take turns in the same two scratch buffers, so
 * nothing left there may be relied on after a track's turn. What must survive from block to block
 * (smoothers, filter memory, flags) sits in the track's render state. prepareToPlay sizes the
 * scratch buffers, so it has to run before the first block. The two queries at the end work from
 * the clip lists and leave the render state alone.
 */
#include "engine/tracks/AudioTrackEngine.h"

#include "dsp/MixLimits.h"
#include "engine/tracks/AudioTrackNode.h"
#include "util/Json.h"

#include <algorithm>
#include <cmath>

// The per-block render of the audio tracks and the operations that prepare and reset it.
namespace hxv
{
namespace
{
// Serves for both ends of the scale: a gain this close to 1 is not applied, and one this close to
// 0 counts as silence.
constexpr float unityTolerance = 0.000001f;

// NaN slips past the comparison with zero, so isFinite is tested as well. For example 0 and NaN
// give 120, 10 gives 20 and 500 gives 320.
double normalisedBpm (double bpm) noexcept
{
    return bpm <= 0.0 || ! std::isfinite (bpm) ? 120.0 : juce::jlimit (20.0, 320.0, bpm);
}

double normalisedRatio (double ratio) noexcept
{
    return ratio <= 0.0 || ! std::isfinite (ratio) ? 1.0 : juce::jlimit (0.25, 4.0, ratio);
}

// A non-finite value means unity gain. The floor of -24 dB gives about 0.063, so the result is
// never 0, which the multiplicative trim smoother could not ramp to or from.
float decibelsToGain (float db) noexcept
{
    return std::isfinite (db) ? std::pow (10.0f, juce::jlimit (-24.0f, 24.0f, db) / 20.0f) : 1.0f;
}

struct Level
{
    float peak = 0.0f, rms = 0.0f;
};

/** Peak and RMS in one pass, in four lanes so that the loop is not one long dependency chain. */
Level levelOf (const float* data, int n) noexcept
{
    float peak[4] {}, sum[4] {};
    int i = 0;
    // With n = 10 this loop takes samples 0 to 7 in two rounds, and the loop below adds the last
    // two to lane 0. The lanes are merged at the end, so it does not matter which lane holds a
    // sample.
    for (; i + 4 <= n; i += 4)
        for (int lane = 0; lane < 4; ++lane)
        {
            const float v = data[i + lane];
            peak[lane] = std::max (peak[lane], std::abs (v));
            sum[lane] += v * v;
        }
    for (; i < n; ++i)
    {
        peak[0] = std::max (peak[0], std::abs (data[i]));
        sum[0] += data[i] * data[i];
    }

    const float total = sum[0] + sum[1] + sum[2] + sum[3];
    return { std::max ({ peak[0], peak[1], peak[2], peak[3] }), n > 0 ? std::sqrt (total / (float) n) : 0.0f };
}

/** Peaks and RMS of the first two channels over n samples, written as input or output meters. */
void meter (AudioTrackEngine::TrackNode& track, const juce::AudioBuffer<float>& buffer, int n, bool output) noexcept
{
    // The buffer needs at least two channels. The stores below count up from two base indexes, so
    // the meter indexes must stay adjacent: two summary values, then peak left, peak right, RMS
    // left and RMS right.
    const auto l = levelOf (buffer.getReadPointer (0), n), r = levelOf (buffer.getReadPointer (1), n);
    const int summary = output ? AudioTrackMeters::outputPeak : AudioTrackMeters::inputPeak;
    const int detail = output ? AudioTrackMeters::outputPeakLeft : AudioTrackMeters::inputPeakLeft;
    auto& m = track.meters;
    constexpr auto relaxed = std::memory_order_relaxed;
    m[(size_t) summary].store (std::max (l.peak, r.peak), relaxed);
    m[(size_t) summary + 1].store ((l.rms + r.rms) * 0.5f, relaxed);
    m[(size_t) detail].store (l.peak, relaxed);
    m[(size_t) detail + 1].store (r.peak, relaxed);
    m[(size_t) detail + 2].store (l.rms, relaxed);
    m[(size_t) detail + 3].store (r.rms, relaxed);
}

// Clears the same two runs, of 2 and 4 values, that meter() writes; the two must change together.
void clearMeters (AudioTrackEngine::TrackNode& track, bool output) noexcept
{
    track.setMeters (output ? AudioTrackMeters::outputPeak : AudioTrackMeters::inputPeak, 2, 0.0f);
    track.setMeters (output ? AudioTrackMeters::outputPeakLeft : AudioTrackMeters::inputPeakLeft, 4, 0.0f);
}

// Both conditions matter: a gate that is still fading towards 0 has to keep rendering, or the fade
// would be cut off.
bool gateClosed (const juce::SmoothedValue<float>& gate) noexcept
{
    return ! gate.isSmoothing() && gate.getCurrentValue() <= unityTolerance;
}

// A template because the trim smoother is multiplicative and the others are linear, which makes
// them different types.
template <typename Value>
void jump (Value& smoothed) noexcept
{
    smoothed.setCurrentAndTargetValue (smoothed.getTargetValue());
}

// Puts back the -1 that a new ClipEntry starts with. This writes into the published list in place,
// which works because lastGain is atomic.
void forgetClipGains (const AudioTrackEngine::TrackNode& track) noexcept
{
    if (auto clips = track.getClipList())
        for (auto& entry : *clips)
            entry.lastGain.store (-1.0f, std::memory_order_relaxed);
}
} // namespace

/** What every track of one block shares. */
struct AudioTrackEngine::BlockInfo
{
    double rate = 0.0;
    int numSamples = 0;
    bool soloActive = false;
    int inputLength = 0; // usable input samples, 0 without input
    double effectiveBpm = 120.0;
    double blockStartBeat = 0.0;
    // A bare pointer: the shared pointer held in renderTracks keeps the list alive while the
    // tracks use it.
    const SessionList* sessions = nullptr; // while recording
};

//==============================================================================
void AudioTrackEngine::prepareToPlay (double sampleRate, int blockSize)
{
    // A rate or block size of 0 or less leaves the earlier stored value in force.
    if (sampleRate > 0.0)
        preparedRate.store (sampleRate);
    if (blockSize > 0)
        preparedBlockSize.store (blockSize);

    // Twice the block size, but at least 512: a block size of 128 gives 512 and 1024 gives 2048.
    // Larger blocks still work, as renderBlock splits them.
    const int size = juce::jmax (512, 2 * preparedBlockSize.load());
    for (auto* scratch : { &trackScratch, &inputScratch })
    {
        if (scratch->getNumSamples() != size)
            scratch->setSize (2, size, false, true, true);
        scratch->clear();
    }

    const double rate = preparedRate.load();
    for (const auto& track : *getTrackListSnapshot())
    {
        resetTrackRender (*track, rate, false);
        prepareTrackChain (*track, rate, preparedBlockSize.load());
    }

    requestClickReset();
    collectRetired();
}

void AudioTrackEngine::prepareTrackChain (TrackNode& track, double rate, int block)
{
    auto chain = track.getFxChain();
    if (chain == nullptr)
        return;

    // A chain built for a larger block than needed still fits. One without source JSON is not
    // rebuilt, so it is reset even when the rate or size differs.
    const bool fits = std::abs (chain->sampleRate - rate) <= 0.5 && chain->blockSize >= block;
    if (fits || chain->sourceJson.isEmpty())
        chain->resetUnits();
    else
        retireFxChain (track.swapFxChain (buildTrackFxChain (util::parseJson (chain->getStateJson()), rate, block)));
}

// Writes the render state directly, so it must not overlap with a render of the same track;
// requestVoiceReset is the way to ask for a reset during playback. Clearing smoothersReady makes
// the next block start at its targets instead of ramping from old values.
void AudioTrackEngine::resetTrackRender (TrackNode& track, double rate, bool resetMeters)
{
    auto& r = track.render;
    r.clearFilters();
    r.trim.reset (rate, 0.005);
    r.trim.setCurrentAndTargetValue (decibelsToGain (track.gainTrimDb.load()));
    r.trimRate = rate;
    r.smoothersReady = false;
    r.clipsSounded = false;
    r.chainProcessed = false;
    // A reset still pending is covered by this one, so the next block need not repeat it.
    track.resetRequest.store (false);
    forgetClipGains (track);
    if (resetMeters)
        track.setMeters (0, AudioTrackMeters::count, 0.0f);
}

void AudioTrackEngine::resetForRender()
{
    const double rate = preparedRate.load() > 0.0 ? preparedRate.load() : 44100.0;
    for (const auto& track : *getTrackListSnapshot())
    {
        resetTrackRender (*track, rate, true);
        if (auto chain = track->getFxChain())
            chain->resetUnits();
    }
}

void AudioTrackEngine::releaseResources()
{
    resetForRender();
    requestClickReset();
    collectRetired();
}

// Touches no render state: it raises a flag per track, which renderTrack takes and clears at the
// start of its next block.
void AudioTrackEngine::requestVoiceReset() noexcept
{
    const auto list = getTrackListSnapshot();
    for (const auto& track : *list)
        track->resetRequest.store (true);
}

//==============================================================================
float AudioTrackEngine::renderBlock (const RenderContext& context, juce::AudioBuffer<float>& output, int startSample,
                                     float* vocalLevelSum)
{
    // Zeroed before the early return below, so the caller gets a defined value even when nothing
    // is rendered.
    if (vocalLevelSum != nullptr)
        *vocalLevelSum = 0.0f;

    RenderContext block = context;
    if (block.sampleRate <= 0.0)
        block.sampleRate = preparedRate.load();
    // Returns before the relocate request is taken, so an empty block leaves that request for the
    // next real one.
    if (block.numSamples <= 0 || block.sampleRate <= 0.0)
        return 0.0f;

    if (relocateRequest.exchange (false))
    {
        const auto list = getTrackListSnapshot();
        for (const auto& track : *list)
            forgetClipGains (*track);
    }

    // A block longer than the scratch buffers were prepared for is rendered in pieces rather
    // than by growing them on the audio thread.
    const int capacity = juce::jmax (1, juce::jmin (trackScratch.getNumSamples(), inputScratch.getNumSamples()));
    const double speed = normalisedRatio (block.playbackRateRatio);
    float vocalSum = 0.0f;
    int pieces = 0;

    // With a capacity of 2048, a block of 5000 samples becomes pieces of 2048, 2048 and 904,
    // starting at 0, 2048 and 4096.
    for (int done = 0; done < block.numSamples; done += capacity, ++pieces)
    {
        RenderContext piece = block;
        piece.numSamples = juce::jmin (capacity, block.numSamples - done);
        // The position runs in song time, which passes at the playback speed: 2400 samples into a
        // block at 48000 Hz and speed 2, it has moved on by 0.1 s, not 0.05 s.
        piece.positionSeconds = block.positionSeconds + done / block.sampleRate * speed;
        piece.inputStartSample = block.inputStartSample + done;
        renderTracks (piece, output, startSample + done, done, vocalSum);
    }

    // The sum grows with every piece, so it is averaged to stay independent of the split. A single
    // vocal track at level 0.2 over three pieces adds 0.04 three times, and 0.12 / 3 gives 0.04
    // again. No root is taken.
    vocalSum /= (float) juce::jmax (1, pieces);
    if (vocalLevelSum != nullptr)
        *vocalLevelSum = vocalSum;

    // Gets the whole block and its original position, not the pieces.
    if (block.clickEnabled)
        renderMetronome (block, output, startSample);

    return vocalSum;
}

// startSample is the place in the output, while busOffset counts from the start of the block,
// because the send buses begin at sample 0 whatever the output offset is.
void AudioTrackEngine::renderTracks (const RenderContext& context, juce::AudioBuffer<float>& output, int startSample,
                                     int busOffset, float& vocalSum) noexcept
{
    const auto list = getTrackListSnapshot();

    BlockInfo info;
    info.rate = context.sampleRate;
    info.numSamples = context.numSamples;
    // One soloed track, or a solo outside these tracks, is enough to silence all tracks that are
    // not soloed themselves.
    info.soloActive = context.externalSolo;
    for (const auto& track : *list)
        info.soloActive = info.soloActive || track->solo.load();

    const double bpm = normalisedBpm (context.bpm);
    // The start beat uses the plain tempo because the position already advances at the playback
    // speed. At 120 BPM and ratio 1.5, second 10 is beat 20, and beats then pass at 180 per
    // minute. Positions before 0 count as beat 0.
    info.effectiveBpm = normalisedRatio (context.playbackRateRatio) * bpm;
    info.blockStartBeat = juce::jmax (0.0, context.positionSeconds) * bpm / 60.0;

    SessionListPtr recordingSessions;
    if (recordingActive.load() && context.recording)
    {
        recordingSessions = copyUnder (sessionLock, sessions);
        info.sessions = recordingSessions.get();
    }

    // Only what the input buffer really holds counts: with 512 samples, a start at 384 and a block
    // of 256, the length is 128.
    if (const auto* in = context.inputBuffer;
        in != nullptr && in->getNumChannels() > 0 && juce::isPositiveAndBelow (context.inputStartSample, in->getNumSamples()))
        info.inputLength = juce::jmin (in->getNumSamples() - context.inputStartSample, context.numSamples);

    for (const auto& track : *list)
        renderTrack (*track, context, info, output, startSample, busOffset, vocalSum);
}

// Input is metered and recorded before the silence check, so muting an armed track does not
// interrupt its take. A silenced track goes on rendering until its gate has faded out and only
// then leaves early.
void AudioTrackEngine::renderTrack (TrackNode& t, const RenderContext& context, const BlockInfo& info,
                                    juce::AudioBuffer<float>& output, int startSample, int busOffset,
                                    float& vocalSum) noexcept
{
    auto& r = t.render;
    const int n = info.numSamples;
    const double rate = info.rate;
    const int c = info.inputLength;
    // Mute wins over the track's own solo.
    const bool silenced = t.mute.load() || (info.soloActive && ! t.solo.load());
    const bool armed = t.armed.load();
    const int monitorMode = t.monitorMode.load();

    // Input: captured for monitoring and recording.
    bool captured = false;
    // Modes 1 and 2 capture without arming, so the input meters move on an unarmed track too; in
    // other modes the track must be armed.
    if (c > 0 && (armed || monitorMode == 1 || monitorMode == 2))
    {
        // Clears all n samples, though only c of them may be filled, because the meter and the
        // monitor mix read n.
        inputScratch.clear (0, n);
        const auto& in = *context.inputBuffer;
        const int channel = t.inputChannel.load();
        // A channel the input lacks leaves the scratch silent and captured false, yet an armed
        // track still passes n samples to its session, so the take does not lose time.
        if (juce::isPositiveAndBelow (channel, in.getNumChannels()))
        {
            inputScratch.copyFrom (0, 0, in, channel, context.inputStartSample, c);
            if (t.stereoInput.load() && channel + 1 < in.getNumChannels())
                inputScratch.copyFrom (1, 0, in, channel + 1, context.inputStartSample, c);
            else
                inputScratch.copyFrom (1, 0, inputScratch, 0, 0, c);

            // Applied before metering, so the input meters show the trimmed signal.
            const float trim = std::pow (10.0f, juce::jlimit (-24.0f, 24.0f, t.inputTrimDb.load()) / 20.0f);
            if (std::abs (trim - 1.0f) > 0.00001f)
                inputScratch.applyGain (0, c, trim);
            captured = true;
        }
        meter (t, inputScratch, n, false);

        if (armed && info.sessions != nullptr)
            if (auto* session = sessionFor (t.id, info.sessions))
                writeToSession (*session, n);
    }
    else
    {
        clearMeters (t, false);
    }

    // Mode 2 monitors whenever there is input. Mode 1 needs an armed track and falls quiet during
    // plain playback, so the input is not heard over the clips unless recording is on.
    const bool monitorOut = c > 0 && (monitorMode == 2 || (monitorMode == 1 && armed && (! context.playing || context.recording)));

    // This copy keeps the chain alive to the end of the call, even if another one is swapped in
    // meanwhile.
    auto chain = t.getFxChain();
    const auto resetChain = [&]
    {
        // Resets the chain once after it has processed audio, rather than again in each block of a
        // silent track.
        if (r.chainProcessed && chain != nullptr)
            chain->resetUnits();
        r.chainProcessed = false;
    };

    // Has to come before the smoothing below, which sees smoothersReady cleared and snaps to the
    // targets.
    if (t.resetRequest.exchange (false))
    {
        r.clearFilters();
        r.trim.reset (rate, 0.005);
        r.trimRate = rate;
        jump (r.trim);
        r.smoothersReady = false;
        r.clipsSounded = false;
        if (chain != nullptr)
            chain->resetUnits();
        r.chainProcessed = false;
    }

    // Targets and their smoothing.
    const float volume = t.volume.load();
    const float pan = Audio::limitPan (t.pan.load());
    float leftGain = volume, rightGain = volume;
    // Constant-power pan scaled by the square root of 2, so the centre gives exactly the volume
    // and joins this shortcut without a step. At pan 0.5 the angle is 1.178, giving 0.541 of the
    // volume on the left and 1.307 on the right.
    if (std::abs (pan) > 0.001f)
    {
        const float angle = (pan + 1.0f) * juce::MathConstants<float>::pi / 4.0f;
        leftGain = std::cos (angle) * volume * juce::MathConstants<float>::sqrt2;
        rightGain = std::sin (angle) * volume * juce::MathConstants<float>::sqrt2;
    }

    // The two arrays must keep the same order, and the gate must stay first because fallSilent can
    // skip index 0. Phase inversion ramps from 1 to -1 through 0 instead of flipping the signal at
    // once.
    juce::SmoothedValue<float>* smoothers[] = { &r.gate, &r.left, &r.right, &r.sendA, &r.sendB, &r.phase };
    const float targets[] = { silenced ? 0.0f : 1.0f, leftGain, rightGain, t.sendA.load(), t.sendB.load(),
                              t.phaseInvert.load() ? -1.0f : 1.0f };

    if (! r.smoothersReady || std::abs (rate - r.smootherRate) > 0.5)
    {
        for (size_t i = 0; i < 6; ++i)
        {
            smoothers[i]->reset (rate, 0.012);
            smoothers[i]->setCurrentAndTargetValue (targets[i]);
        }
        r.smootherRate = rate;
        r.smoothersReady = true;
    }
    else
    {
        for (size_t i = 0; i < 6; ++i)
        {
            // While stopped, changes land at once, so playback does not start with a leftover
            // ramp.
            if (context.playing)
                smoothers[i]->setTargetValue (targets[i]);
            else
                smoothers[i]->setCurrentAndTargetValue (targets[i]);
        }
    }

    // Nothing advances the smoothers while a track is skipped, so they jump to their targets here;
    // otherwise an old ramp would be heard when the track returns. The gate is left out when it is
    // already closed.
    const auto fallSilent = [&] (bool jumpGate)
    {
        r.clearFilters();
        r.clipsSounded = false;
        resetChain();
        for (size_t i = jumpGate ? 0 : 1; i < 6; ++i)
            jump (*smoothers[i]);
        clearMeters (t, true);
    };

    if (silenced && gateClosed (r.gate))
    {
        fallSilent (false);
        return;
    }

    // Clips.
    trackScratch.clear (0, n);
    bool clipSounded = false, listHasClips = false;
    if (context.playing)
    {
        if (auto clips = t.getClipList())
        {
            listHasClips = ! clips->empty();
            // renderClip stands on the left of the || so that it runs for every clip; the other
            // way round, the first sounding clip would stop the rest from rendering.
            for (auto& entry : *clips)
                clipSounded = renderClip (entry, info.blockStartBeat, info.effectiveBpm, rate, trackScratch, n) || clipSounded;
        }
    }

    // Gain trim: ramps only while audio runs through it.
    const float trimTarget = decibelsToGain (t.gainTrimDb.load());
    if (std::abs (rate - r.trimRate) > 0.5)
    {
        r.trim.reset (rate, 0.005);
        r.trim.setCurrentAndTargetValue (trimTarget);
        r.trimRate = rate;
    }
    // Without clips in the previous block there is no sound to keep smooth, so the new trim
    // applies from the first sample.
    if (! r.clipsSounded)
        r.trim.setCurrentAndTargetValue (trimTarget);
    else
        r.trim.setTargetValue (trimTarget);

    // The trim is applied before the monitored input is mixed in, so it affects clips alone.
    if (clipSounded)
    {
        if (r.trim.isSmoothing())
        {
            auto* left = trackScratch.getWritePointer (0);
            auto* right = trackScratch.getWritePointer (1);
            for (int i = 0; i < n; ++i)
            {
                const float g = r.trim.getNextValue();
                left[i] *= g;
                right[i] *= g;
            }
        }
        else if (std::abs (r.trim.getCurrentValue() - 1.0f) > unityTolerance)
        {
            trackScratch.applyGain (0, n, r.trim.getCurrentValue());
        }
    }
    else
    {
        r.trim.setCurrentAndTargetValue (trimTarget);
    }
    r.clipsSounded = clipSounded;

    const bool monitored = monitorOut && captured;
    if (monitored)
        for (int ch = 0; ch < 2; ++ch)
            trackScratch.addFrom (ch, 0, inputScratch, ch, 0, n);

    // Tests for clips in the list, not for sounding ones: in a gap between clips the filters and
    // the chain keep running, so their tails can ring out.
    if (! monitored && (! context.playing || ! listHasClips))
    {
        fallSilent (true);
        return;
    }

    // Tone filters, then the chain.
    if (const float hpf = t.hpfCutoffHz.load(); hpf >= 20.0f)
    {
        r.rumble.reset();
        r.lowCut.process (trackScratch, n, rate, hpf, true);
    }
    else
    {
        r.lowCut.reset();
        r.rumble.process (trackScratch, n, rate, t.hpfMode.load());
    }

    if (const float lpf = t.lpfCutoffHz.load(); lpf < 19900.0f)
        r.highCut.process (trackScratch, n, rate, lpf, false);
    else
        r.highCut.reset();

    if (chain != nullptr && chain->hasActiveUnits())
    {
        chain->process (trackScratch, 0, n, emptyMidi);
        // Tells resetChain that the units now hold state worth clearing.
        r.chainProcessed = true;
    }

    // Gate, phase, volume and pan.
    auto* left = trackScratch.getWritePointer (0);
    auto* right = trackScratch.getWritePointer (1);
    // If one of the four is ramping, all advance together sample by sample; a settled one just
    // returns its target.
    if (r.gate.isSmoothing() || r.phase.isSmoothing() || r.left.isSmoothing() || r.right.isSmoothing())
    {
        for (int i = 0; i < n; ++i)
        {
            const float g = r.gate.getNextValue() * r.phase.getNextValue();
            left[i] *= g * r.left.getNextValue();
            right[i] *= g * r.right.getNextValue();
        }
    }
    else
    {
        const float common = r.phase.getCurrentValue() * r.gate.getCurrentValue();
        const float gL = common * r.left.getCurrentValue(), gR = common * r.right.getCurrentValue();
        // Compares magnitudes because an inverted phase makes these gains negative.
        if (std::abs (gL) <= unityTolerance && std::abs (gR) <= unityTolerance)
        {
            trackScratch.clear (0, n);
        }
        else
        {
            if (std::abs (gL - 1.0f) > unityTolerance)
                juce::FloatVectorOperations::multiply (left, gL, n);
            if (std::abs (gR - 1.0f) > unityTolerance)
                juce::FloatVectorOperations::multiply (right, gR, n);
        }
    }

    meter (t, trackScratch, n, true);
    if (t.isVocal.load())
    {
        const float level = t.meters[AudioTrackMeters::outputLevel].load (std::memory_order_relaxed);
        vocalSum += level * level;
    }

    // Post-fader sends.
    const std::pair<juce::AudioBuffer<float>*, juce::SmoothedValue<float>*> sends[] = {
        { context.sendABuffer, &r.sendA }, { context.sendBBuffer, &r.sendB }
    };
    for (const auto& [bus, level] : sends)
    {
        // Without a usable bus the level jumps to its target, so no old ramp plays when the bus
        // comes back.
        if (bus == nullptr || bus->getNumChannels() < 2 || bus->getNumSamples() < busOffset + n)
        {
            jump (*level);
            continue;
        }

        if (level->isSmoothing())
        {
            auto* busL = bus->getWritePointer (0, busOffset);
            auto* busR = bus->getWritePointer (1, busOffset);
            for (int i = 0; i < n; ++i)
            {
                const float g = level->getNextValue();
                busL[i] += left[i] * g;
                busR[i] += right[i] * g;
            }
        }
        else if (level->getCurrentValue() > 0.00001f)
        {
            for (int ch = 0; ch < 2; ++ch)
                bus->addFrom (ch, busOffset, trackScratch, ch, 0, n, level->getCurrentValue());
        }
    }

    // Into the mix.
    const int length = juce::jmin (n, output.getNumSamples() - startSample);
    if (length > 0 && startSample >= 0)
    {
        if (output.getNumChannels() >= 2)
        {
            output.addFrom (0, startSample, trackScratch, 0, 0, length);
            output.addFrom (1, startSample, trackScratch, 1, 0, length);
        }
        else if (output.getNumChannels() == 1)
        {
            // Half of each side, so that equal left and right signals keep their level in mono
            // instead of doubling.
            output.addFrom (0, startSample, trackScratch, 0, 0, length, 0.5f);
            output.addFrom (0, startSample, trackScratch, 1, 0, length, 0.5f);
        }
    }

    // Catches the block in which the fade ends and clears the state at once; later blocks leave at
    // the check before the clips.
    if (silenced && gateClosed (r.gate))
    {
        r.clearFilters();
        r.clipsSounded = false;
        resetChain();
        clearMeters (t, true);
    }
}

//==============================================================================
double AudioTrackEngine::getContentLength (double bpm, double playbackRateRatio) const
{
    bpm = normalisedBpm (bpm);
    playbackRateRatio = normalisedRatio (playbackRateRatio);
    double end = 0.0;

    for (const auto& track : *getTrackListSnapshot())
        for (const auto& entry : *track->getClipList())
        {
            // A set duration wins; otherwise the source after its offset counts. A clip starting
            // at beat 8 with 8 s of audio, at 120 BPM and ratio 1.5, ends at 4 + 1.5 * 8 = 16 s,
            // because the position covers 12 s while 8 s of audio play.
            double length = entry.info.durationSeconds;
            if (length <= 0.0 && entry.asset != nullptr && entry.asset->sampleRate > 0.0)
                length = entry.asset->lengthSamples / entry.asset->sampleRate - juce::jmax (0.0, entry.info.sourceOffsetSeconds);
            if (length > 0.0)
                end = juce::jmax (end, juce::jmax (0.0, entry.info.startBeats) * 60.0 / bpm + playbackRateRatio * length);
        }

    return end;
}

// Returns one entry per track in list order, inactive ones included. Mute and solo are reported
// but do not affect the active flag, whereas a muted clip is ignored. An empty or reversed range
// makes no track active.
std::vector<AudioTrackActivity> AudioTrackEngine::getTrackActivity (double startBeat, double endBeat, double bpmOverride) const
{
    std::vector<AudioTrackActivity> result;
    for (const auto& track : *getTrackListSnapshot())
    {
        AudioTrackActivity a;
        a.trackId = track->id;
        a.name = track->getName();
        a.mute = track->mute.load();
        a.solo = track->solo.load();

        if (startBeat < endBeat)
            for (const auto& entry : *track->getClipList())
            {
                const auto& asset = entry.asset;
                if (entry.info.clipMuted || asset == nullptr || asset->lengthSamples <= 0 || asset->sampleRate <= 0.0)
                    continue;

                double duration = juce::jmax (0.0, asset->lengthSamples / asset->sampleRate
                                                       - juce::jmax (0.0, entry.info.sourceOffsetSeconds));
                // Only a looped clip may outlast its source: with 8 s left after the offset and a
                // set duration of 30 s, it lasts 30 s looped and 8 s otherwise.
                if (entry.info.durationSeconds > 0.0)
                    duration = entry.info.loopEnabled ? entry.info.durationSeconds
                                                      : juce::jmin (duration, entry.info.durationSeconds);
                if (duration <= 0.0)
                    continue;

                // Without an override each clip is measured at its own recorded tempo, so 8 s at
                // 120 BPM make 16 beats.
                const double bpm = bpmOverride > 0.0 ? juce::jlimit (20.0, 320.0, bpmOverride)
                                                     : normalisedBpm (entry.info.recordedBpm);
                const double clipStart = juce::jmax (0.0, entry.info.startBeats);
                const double clipEnd = clipStart + duration * bpm / 60.0;
                // Ranges that merely touch do not overlap: a clip over beats 8 to 24 is not active
                // for a range that starts at 24.
                if (startBeat < clipEnd && endBeat > clipStart)
                {
                    a.active = true;
                    break;
                }
            }

        result.push_back (std::move (a));
    }
    return result;
}
} // namespace hxv
