/*
 * Builds a block of the mix in stages: tracks go through their chains into buses or straight to
 * the output, a room reverb works on the output in place, send returns are added, and the master
 * applies its chain, EQ, gain and ceiling. Ramps, tail flags and scratch buffers are the caller's
 * and carry the state from block to block. The master scales or clears whatever the output holds,
 * so it has to follow the stages that add to it.
 */
#include "engine/render/MixRender.h"

#include "dsp/CombReverb.h"
#include "dsp/DelayProcessor.h"
#include "dsp/DynamicEq.h"
#include "dsp/ReverbProcessor.h"
#include "dsp/TrackFxChain.h"
#include "engine/core/LevelMeter.h"
#include "engine/render/MasterLimiter.h"
#include "engine/render/SoftClip.h"
#include "engine/slots/TrackInstrumentSlot.h"

namespace hxv
{
namespace
{
float rangePeak (const juce::AudioBuffer<float>& buffer, int channel, int start, int n) noexcept
{
    // JUCE's cleared flag answers for a silent buffer without a scan.
    if (buffer.hasBeenCleared() || n <= 0)
        return 0.0f;
    const auto range = juce::FloatVectorOperations::findMinAndMax (buffer.getReadPointer (channel, start), n);
    return juce::jmax (std::abs (range.getStart()), std::abs (range.getEnd()));
}

float stereoPeak (const juce::AudioBuffer<float>& buffer, int n) noexcept
{
    return juce::jmax (rangePeak (buffer, 0, 0, n), rangePeak (buffer, 1, 0, n));
}
} // namespace

void MixRender::setUpRoomReverb (Audio::CombReverb& reverb, double rate)
{
    Audio::CombReverb::Parameters room;
    room.roomSize = 0.32f;
    room.damping = 0.65f;
    room.wetLevel = 0.08f;
    room.dryLevel = 0.96f;
    room.width = 0.75f;
    room.freezeMode = 0.0f;
    // The rate change settles the smoothed gains on the new parameters, so a fresh reverb and one
    // set up before start alike.
    reverb.setParameters (room);
    reverb.setSampleRate (rate);
    reverb.reset();
}

void MixRender::setUpSendEffects (Audio::ReverbProcessor& reverb, Audio::DelayProcessor& delay,
                                  const SendShape& shape, double rate, int maxBlock)
{
    // The dry level is zero in both effects because the tracks' direct sound reaches the output by
    // its own path; a return adds the effect alone. Resetting last starts both without an old
    // tail.
    reverb.setParameter ("room_size", juce::jlimit (0.0f, 1.0f, shape.reverbRoomSize));
    reverb.setParameter ("damping", juce::jlimit (0.0f, 1.0f, shape.reverbDamping));
    reverb.setParameter ("wet", 0.34f);
    reverb.setParameter ("dry", 0.0f);
    reverb.setParameter ("width", 1.0f);
    reverb.prepareToPlay (rate, maxBlock);
    reverb.reset();

    delay.setParameter ("time_ms", juce::jlimit (1.0f, 2000.0f, shape.delayTimeMs));
    delay.setParameter ("feedback", juce::jlimit (0.0f, 0.95f, shape.delayFeedback));
    delay.setParameter ("wet", 1.0f);
    delay.setParameter ("dry", 0.0f);
    delay.prepareToPlay (rate, maxBlock);
    delay.reset();
}

//==============================================================================
MixRender::TrackResult MixRender::renderTracks (const std::vector<TrackInstrumentSlot*>& slots, const TrackBlock& block)
{
    TrackResult result;
    const int n = block.numSamples;
    auto* out = block.out;
    auto& scratch = *block.chainScratch;
    auto& noMidi = *block.emptyMidi;

    bool anyBus = false;
    for (size_t b = 0; b < 3; ++b)
    {
        // A bus without a chain is not used at all: its buffer stays uncleared, and its tracks go
        // straight to the output.
        if (block.busChains[b] == nullptr)
            continue;
        anyBus = true;
        if (n > 0)
            block.busBuffers[b]->clear (0, n);
    }

    for (size_t i = 0; i < slots.size(); ++i)
    {
        auto& slot = *slots[i];
        // The mask covers the first 16 tracks, and the index test comes first so the shift stays
        // in range. Auditioning track 3 (mask 8) lifts the silence of another track's solo, but
        // not the track's own mute.
        const bool auditioning = i < 16 && (block.auditioning & (1u << i)) != 0;
        const bool silenced = slot.isMuted() || (block.soloActive && ! slot.isSoloed() && ! auditioning);

        // A silenced track is still rendered until its slot reports silence, so sound already in
        // it can fade instead of being cut off.
        if (silenced && slot.isSilent())
        {
            slot.silence();
            continue;
        }

        if (! silenced && slot.isSendAActive())
            result.reverbSendInUse = true;

        // Holds a reference to the slot's chain for this pass of the loop, so the raw pointer
        // stays valid while the chain processes.
        std::shared_ptr<TrackFxChain> own;
        TrackFxChain* chain = nullptr;
        if (block.trackChains != nullptr)
        {
            chain = i < block.trackChains->size() ? (*block.trackChains)[i].get() : nullptr;
        }
        else
        {
            own = slot.getFxChain();
            chain = own.get();
        }
        const bool chainActive = chain != nullptr && chain->hasActiveUnits();

        juce::AudioBuffer<float>* target = out;
        int targetStart = block.start;
        if (anyBus)
        {
            // Out-of-range bus numbers are clamped, so 5 means bus 2. Bus buffers are filled from
            // sample 0, whatever the block's start in the output.
            const auto bus = (size_t) juce::jlimit (0, 2, slot.getBusIndex());
            if (block.busChains[bus] != nullptr)
                target = block.busBuffers[bus], targetStart = 0;
        }

        if (! chainActive)
        {
            if (target != nullptr && n > 0)
                slot.renderBlock (*target, targetStart, n, block.events, block.numEvents, block.sendA, block.sendB,
                                  silenced);
        }
        else if (n > 0)
        {
            scratch.clear (0, n);
            // The slot gets no send buffers here, because the sends have to be taken from the
            // chain's output, further down.
            slot.renderBlock (scratch, 0, n, block.events, block.numEvents, nullptr, nullptr, silenced);
            if (silenced && slot.isSilent() && rangePeak (scratch, 0, 0, n) <= 1e-7f)
                continue;

            // Wraps the first n samples of the scratch memory without copying, so the chain's
            // result lands in the scratch itself.
            juce::AudioBuffer<float> view (scratch.getArrayOfWritePointers(), 2, n);
            chain->process (view, 0, n, noMidi);

            if (silenced && slot.isSilent())
                slot.clearMeters();
            else
                slot.measureLevels (view, n);

            slot.addSends (view, n, block.sendA, block.sendB);

            if (target == out)
            {
                if (out != nullptr)
                    mixByChannelRule (*out, block.start, view, n);
            }
            else
            {
                target->addFrom (0, 0, view, 0, 0, n);
                target->addFrom (1, 0, view, 1, 0, n);
            }
        }

        // Squares are summed so the caller can combine levels by power: RMS values of 0.3 and 0.4
        // give 0.25, whose root is 0.5.
        if (! silenced && slot.isVocal())
            result.vocalSquares += slot.getMeanRms() * slot.getMeanRms();
    }

    if (anyBus && n > 0)
    {
        // Runs after the track loop because a bus chain needs the sum of its tracks. It also runs
        // when no track fed the bus, on the cleared buffer.
        for (size_t b = 0; b < 3; ++b)
        {
            if (block.busChains[b] == nullptr)
                continue;
            juce::AudioBuffer<float> view (block.busBuffers[b]->getArrayOfWritePointers(), 2, n);
            block.busChains[b]->process (view, 0, n, noMidi);
            if (out != nullptr)
                mixByChannelRule (*out, block.start, view, n);
        }
    }

    return result;
}

bool MixRender::spaceGivenElsewhere (bool reverbSendInUse, std::initializer_list<const TrackFxChain*> chains) noexcept
{
    // Null chains count as having no reverb.
    bool inUse = reverbSendInUse;
    for (auto* chain : chains)
        inUse = inUse || (chain != nullptr && chain->hasActiveReverb());
    return inUse;
}

void MixRender::roomReverb (Audio::CombReverb& reverb, bool& active, Ramp& ramp, juce::AudioBuffer<float>* out,
                            int start, int n, juce::AudioBuffer<float>& scratch)
{
    if (restsAtOrBelow (ramp, 1e-6f))
    {
        // Clears the reverb once on the way to rest, so an old tail does not sound when the room
        // comes back.
        if (active)
            reverb.reset();
        active = false;
        return;
    }

    const int outChannels = out != nullptr ? out->getNumChannels() : 0;
    if (outChannels < 1 || n <= 0)
        return;

    const auto processInPlace = [&]
    {
        if (outChannels >= 2)
            reverb.processStereo (out->getWritePointer (0, start), out->getWritePointer (1, start), n);
        else
            reverb.processMono (out->getWritePointer (0, start), n);
    };

    // A settled ramp above the limit counts as fully on: its value is not applied, so the ramp is
    // meant to rest at 0 or 1.
    if (! ramp.isSmoothing())
    {
        processInPlace();
        active = true;
        return;
    }

    // While the ramp moves, the untouched signal is kept for a crossfade: at g = 0.25 the output
    // is 0.75 of it plus 0.25 of the reverb's output. One ramp step serves both channels of a
    // frame.
    const int c = juce::jmin (2, outChannels);
    for (int ch = 0; ch < c; ++ch)
        scratch.copyFrom (ch, 0, *out, ch, start, n);
    processInPlace();
    active = true;
    for (int i = 0; i < n; ++i)
    {
        const auto g = ramp.getNextValue();
        for (int ch = 0; ch < c; ++ch)
        {
            auto* s = out->getWritePointer (ch, start);
            s[i] = (1.0f - g) * scratch.getSample (ch, i) + g * s[i];
        }
    }
    if (restsAtOrBelow (ramp, 1e-6f))
    {
        reverb.reset();
        active = false;
    }
}

void MixRender::returnSend (SendReturn& state, juce::AudioProcessor& effect, juce::AudioBuffer<float>& accumulator,
                            int silenceLimit, Ramp& ramp, float target, bool muted, StereoMeter* meter,
                            juce::AudioBuffer<float>& out, int start, int n, juce::MidiBuffer& emptyMidi)
{
    const auto clearMeter = [meter]
    {
        if (meter != nullptr)
            meter->clear();
    };

    const float in = stereoPeak (accumulator, n);
    if (in > 1e-7f)
    {
        state.tailActive = true;
        state.silentSamples = 0;
    }

    // With no input and no tail there is nothing to fade, so the ramp jumps to its target and the
    // effect is not run.
    if (! state.tailActive)
    {
        ramp.setCurrentAndTargetValue (target);
        clearMeter();
        return;
    }

    juce::AudioBuffer<float> block (accumulator.getArrayOfWritePointers(), 2, n);
    effect.processBlock (block, emptyMidi);
    const float processed = stereoPeak (block, n);
    // A delay can be quiet between repeats, so one silent block does not end the tail. With a
    // limit of 48000 and blocks of 512, the 94th silent block in a row resets the effect.
    if (in <= 1e-7f && processed <= 1e-6f)
    {
        state.silentSamples += n;
        if (state.silentSamples >= silenceLimit)
        {
            effect.reset();
            state.tailActive = false;
            state.silentSamples = 0;
        }
    }
    else if (processed > 1e-6f)
    {
        state.silentSamples = 0;
    }

    ramp.setTargetValue (target);
    // The effect has already run by this point, so a tail goes on decaying while its return is
    // held at zero.
    if (restsAtOrBelow (ramp, 1e-5f))
    {
        clearMeter();
        return;
    }

    applyRamp (ramp, block, 0, n);
    softClipBuffer (block, n);
    // When a mute's fade ends within this block the meter drops to zero now, while the faded
    // samples are still mixed below.
    if (muted && restsAtOrBelow (ramp, 1e-5f))
        clearMeter();
    else if (meter != nullptr)
        meter->measure (block, 0, n);
    mixByChannelRule (out, start, block, n);
}

void MixRender::master (TrackFxChain* chain, DynamicEq& eq, Ramp& gain, float target, MasterLimiter& limiter,
                        juce::AudioBuffer<float>* out, int start, int n, bool effects, Ceiling ceiling,
                        juce::MidiBuffer& emptyMidi)
{
    const bool haveOutput = out != nullptr && out->getNumChannels() > 0 && n > 0;

    // Chain and EQ run ahead of the gain test, so their state keeps moving while the master is
    // muted.
    if (effects && out != nullptr && n > 0)
    {
        if (chain != nullptr && chain->hasActiveUnits())
            chain->process (*out, start, n, emptyMidi);
        eq.process (*out, start, n);
    }

    gain.setTargetValue (target);
    if (restsAtOrBelow (gain, 1e-5f))
    {
        if (haveOutput)
            out->clear (start, n);
        // Forgets the gain reduction from before the silence, so the limiter starts at unity when
        // the master comes back.
        limiter.reset();
        return;
    }

    if (! haveOutput)
        return;

    applyRamp (gain, *out, start, n);
    // The ceiling follows the gain, so a master gain above 1 is still held. With neither choice
    // the output stays as the ramp left it.
    if (ceiling == Ceiling::limiter)
    {
        limiter.process (*out, start, n);
    }
    else if (ceiling == Ceiling::clip)
    {
        for (int ch = 0; ch < out->getNumChannels(); ++ch)
        {
            auto* s = out->getWritePointer (ch, start);
            for (int i = 0; i < n; ++i)
                s[i] = ceilingClip (s[i]);
        }
    }
}

//==============================================================================
void MixRender::mixByChannelRule (juce::AudioBuffer<float>& output, int start, const juce::AudioBuffer<float>& source,
                                  int n)
{
    // Adds to the output and leaves channels past the second alone. A mono source feeds both
    // sides, as its last channel stands in for the right.
    if (output.getNumChannels() >= 2)
    {
        output.addFrom (0, start, source, 0, 0, n);
        output.addFrom (1, start, source, juce::jmin (1, source.getNumChannels() - 1), 0, n);
    }
    else if (output.getNumChannels() == 1)
    {
        // Halving both sides keeps the mono sum in range: 0.4 and 0.2 give 0.3.
        output.addFrom (0, start, source, 0, 0, n, 0.5f);
        output.addFrom (0, start, source, juce::jmin (1, source.getNumChannels() - 1), 0, n, 0.5f);
    }
}

void MixRender::applyRamp (Ramp& ramp, juce::AudioBuffer<float>& buffer, int start, int n) noexcept
{
    if (! ramp.isSmoothing())
    {
        buffer.applyGain (start, n, ramp.getCurrentValue());
        return;
    }

    // Frames form the outer loop so the ramp advances once per sample and the channels share one
    // gain.
    for (int i = 0; i < n; ++i)
    {
        const auto g = ramp.getNextValue();
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            buffer.getWritePointer (c, start)[i] *= g;
    }
}

bool MixRender::restsAtOrBelow (const Ramp& ramp, float limit) noexcept
{
    // The smoothing test matters at the start of a fade-in, when the value is still 0 but the ramp
    // is already on its way up.
    return ! ramp.isSmoothing() && ramp.getCurrentValue() <= limit;
}
} // namespace hxv
