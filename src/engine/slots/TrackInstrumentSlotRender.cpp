/*
 * Renders one block of a track slot: the chosen instrument and the pad sampler play into a private
 * view, which is then gained, metered, sent and mixed into the output. renderBlock drives the
 * rest. Under the slot lock it gathers posted notes and control events and passes them to
 * renderInstrument, then it adds the pads, ramps the gains and feeds the sends. A muted slot goes
 * on rendering until its mute ramp has reached zero. After that, silence() drops pending notes and
 * cuts the voices once, and voicesCut remembers this until the slot is audible again.
 */
#include "engine/slots/TrackInstrumentSlot.h"
#include "engine/core/RenderLock.h"
#include "engine/pads/MpcPadSampler.h"
#include "instruments/IHostedInstrument.h"
#include "instruments/MidiWithinReserve.h"
#include "instruments/NoteRepeatEvent.h"
#include "instruments/SfzInstrument.h"
#include "instruments/SoundFontPlayer.h"
#include "instruments/ZonedSamplerInstrument.h"
#include "dsp/VectorMath.h"

#include <cmath>
#include <cstring>

namespace hxv
{
namespace
{
// Length of the mute, pan and send gain ramps, so a change does not click. At 48 kHz it is about
// 576 samples, which can span more than one block.
constexpr double rampSeconds = 0.012;
// Gain at or below which a settled mute ramp counts as silent; 1.0e-6 is -120 dB.
constexpr float silenceThreshold = 1.0e-6f;
constexpr float loadedSampleScale = 0.45f;

// A note-on held back until the note-offs and controllers of its position have acted.
struct CollectedNote
{
    int note;
    juce::uint8 velocity;
};

// The mask drops the channel, so 0x93 with velocity 100 is a note-on. The same status with
// velocity 0 is not: MIDI uses that form as a note-off, and isNoteOff takes it.
bool isNoteOn (const juce::uint8* data, int size) { return size >= 3 && (data[0] & 0xf0) == 0x90 && data[2] > 0; }

bool isNoteOff (const juce::uint8* data, int size)
{
    return size >= 3 && ((data[0] & 0xf0) == 0x80 || ((data[0] & 0xf0) == 0x90 && data[2] == 0));
}

// The low nibble counts channels from zero, so 1 is the second channel. renderInSubBlocks passes
// the result as the note-off's `now` flag, which picks stopNote or releaseNoteNow over an ordinary
// note-off.
bool isOnSecondChannel (const juce::uint8* data) { return (data[0] & 0x0f) == 1; }

// Type 0 is a pitch wheel with a 14-bit value in data1, sent as low then high seven bits: 8192
// gives 0 and 64. Type 1 is a controller number and its value, and other types become channel
// pressure. The masks keep the data bytes within 0 to 127.
juce::MidiMessage controlToMidi (const ControlEvent& event)
{
    switch (event.type)
    {
        case 0:  return juce::MidiMessage (0xe0, event.data1 & 0x7f, (event.data1 >> 7) & 0x7f);
        case 1:  return juce::MidiMessage (0xb0, event.data1 & 0x7f, event.data2 & 0x7f);
        default: return juce::MidiMessage (0xd0, event.data1 & 0x7f);
    }
}

void addWithinReserve (juce::MidiBuffer& midi, const juce::uint8* bytes, int numBytes, int position)
{
    addMidiWithinReserve (midi, bytes, numBytes, position, TrackInstrumentSlot::renderMidiReserve);
}

void addWithinReserve (juce::MidiBuffer& midi, const juce::MidiMessage& message, int position)
{
    addWithinReserve (midi, message.getRawData(), message.getRawDataSize(), position);
}

/** A note-off that comes after a collected note-on of its key at the same position ends that note
    (a note whose on and off share a tick): the note-on is taken out of the collection, in order,
    and returned so that it can go first. Returns false when no collected note-on has the key. */
bool takeCollectedNoteOn (CollectedNote* collected, int& numCollected, int note, CollectedNote& taken) noexcept
{
    for (int i = 0; i < numCollected; ++i)
    {
        if (collected[i].note != note)
            continue;

        taken = collected[i];
        // Closing the gap keeps the other notes in arrival order: taking 64 out of 60, 64, 67
        // leaves 60, 67.
        for (int j = i + 1; j < numCollected; ++j)
            collected[j - 1] = collected[j];
        --numCollected;
        return true;
    }

    return false;
}

/** Plays the pending notes and the sorted control events in sub-blocks: at each position the
    note-offs and controllers act before the first 64 note-ons, so a note that ends and restarts
    at one position sounds again; only a note-off that follows a note-on of its own key there
    comes after it. Events at position n take effect from the next block. */
template <typename Render, typename NoteOnNow, typename NoteOff, typename Control, typename PushNoteOn>
void renderInSubBlocks (const juce::MidiBuffer& pending, const ControlEvent* controls, int numControls, int n,
                        Render&& render, NoteOnNow&& noteOnNow, NoteOff&& noteOff, Control&& control,
                        PushNoteOn&& pushNoteOn)
{
    int d = 0, c = 0;
    auto it = pending.cbegin();
    const auto end = pending.cend();
    CollectedNote collected[TrackInstrumentSlot::maxCollectedNoteOns];

    // With n = 512 and events at 100 and 300, this renders 0-100, 100-300 and, after the loop,
    // 300-512. Each pass takes p from the earlier of the two queue heads, so at least one event is
    // consumed and the loop ends.
    while (it != end || c < numControls)
    {
        auto p = n;

        // The lower limit d makes an event whose position has already been rendered act now, since
        // time cannot go back. The upper limit n moves late events to the block's end.
        if (it != end)
            p = juce::jlimit (d, n, (*it).samplePosition);
        if (c < numControls)
            p = juce::jmin (p, juce::jlimit (d, n, controls[c].sampleOffset));

        // Audio up to p must be rendered before the events at p act, or they would be heard too
        // early.
        if (p > d)
        {
            render (d, p - d);
            d = p;
        }

        int numCollected = 0;

        // The same clamp as above has to be used here. Comparing raw positions would leave a late
        // event, moved to n, unconsumed. Messages that are neither note-on nor note-off are passed
        // over.
        for (; it != end && juce::jlimit (d, n, (*it).samplePosition) == p; ++it)
        {
            const auto event = *it;

            if (isNoteOn (event.data, event.numBytes))
            {
                // With the array full, a note-on plays at once, ahead of this position's
                // controllers, so no note is lost and nothing is allocated.
                if (numCollected < TrackInstrumentSlot::maxCollectedNoteOns)
                    collected[numCollected++] = { event.data[1], event.data[2] };
                else
                    noteOnNow (event.data[1], event.data[2]);
            }
            else if (isNoteOff (event.data, event.numBytes))
            {
                CollectedNote shortNote;
                // For on 60, off 60 at one position, the held note-on goes out first and the
                // note-off then ends it. In the other order the note-off would find nothing to end
                // and the note would hang.
                if (takeCollectedNoteOn (collected, numCollected, event.data[1], shortNote))
                    pushNoteOn (shortNote.note, shortNote.velocity);

                noteOff (event.data[1], isOnSecondChannel (event.data));
            }
        }

        // Controllers act before the collected note-ons, so a new note starts with the wheel and
        // controller values of its own position.
        for (; c < numControls && juce::jlimit (d, n, controls[c].sampleOffset) == p; ++c)
            control (controls[c]);

        for (int i = 0; i < numCollected; ++i)
            pushNoteOn (collected[i].note, collected[i].velocity);
    }

    if (d < n)
        render (d, n - d);
}

// The strict comparison below stops at equal offsets, which is what keeps their order.
// renderInSubBlocks and the hosted plug-in's event loop rely on the sorted result, as they only
// look at the head of the queue.
void sortByOffset (ControlEvent* events, int count) noexcept
{
    // Insertion sort keeps the queue order of equal offsets and needs no memory.
    for (int i = 1; i < count; ++i)
    {
        const auto event = events[i];
        auto j = i;

        for (; j > 0 && events[j - 1].sampleOffset > event.sampleOffset; --j)
            events[j] = events[j - 1];

        events[j] = event;
    }
}

struct BlockLevels
{
    float peak = 0.0f, rms = 0.0f;
};

/** A channel's peak and RMS in one pass. The RMS is the one juce::AudioBuffer::getRMSLevel gives, to a
    meter's rounding: the squares are summed in float lanes over runs of 256 samples, and the runs' sums in
    double, so a track's meter costs a fraction of the block's render. A quiet track's block is all zeros,
    and its RMS is then zero. */
ORVANE_VECTOR_CLONES
BlockLevels levelsOf (const float* data, int n) noexcept
{
    // Lanes 0-3 and 4-7 are the two halves of every eight samples, summed apart as four-lane sums would be.
    using Lanes = float __attribute__ ((vector_size (32)));
    // This read needs n to be at least 1; measureLevels checks that before calling.
    const float first = data[0];
    Lanes lowest { first, first, first, first, first, first, first, first }, highest = lowest;
    double total = 0.0;
    int i = 0;

    // For n = 300 the first run covers 256 samples and the second takes five groups of eight, up
    // to 296. The last four samples go through the scalar loop below.
    while (i + 8 <= n)
    {
        Lanes squares {};
        const int runEnd = juce::jmin (n, i + 256);
        for (; i + 8 <= runEnd; i += 8)
        {
            Lanes x;
            // The copy reads eight floats without asking for the alignment that a direct vector
            // load would need.
            std::memcpy (&x, data + i, sizeof (x));
            squares += x * x;
            lowest = x < lowest ? x : lowest;
            highest = x > highest ? x : highest;
        }
        // Folds lane k onto lane k + 4, giving the four sums that a four-lane pass would have.
        const float sum0 = squares[0] + squares[4], sum1 = squares[1] + squares[5];
        const float sum2 = squares[2] + squares[6], sum3 = squares[3] + squares[7];
        total += ((double) sum0 + (double) sum1) + ((double) sum2 + (double) sum3);
    }

    float low = lowest[0], high = highest[0];
    for (int lane = 1; lane < 8; ++lane)
    {
        low = juce::jmin (low, lowest[lane]);
        high = juce::jmax (high, highest[lane]);
    }

    for (; i < n; ++i)
    {
        total += (double) (data[i] * data[i]);
        low = juce::jmin (low, data[i]);
        high = juce::jmax (high, data[i]);
    }

    BlockLevels levels;
    // The largest magnitude can be on either side of zero: a low of -0.8 and a high of 0.5 give a
    // peak of 0.8.
    levels.peak = juce::jmax (std::abs (low), std::abs (high));
    levels.rms = low == 0.0f && high == 0.0f ? 0.0f : (float) std::sqrt (total / n);
    return levels;
}
} // namespace

void TrackInstrumentSlot::renderBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples,
                                       const NoteRepeatEvent* events, int numEvents, juce::AudioBuffer<float>* sendA,
                                       juce::AudioBuffer<float>* sendB, bool forceSilent)
{
    const auto outputChannels = output.getNumChannels();
    const auto n = numSamples;

    if (outputChannels < 1 || n <= 0)
        return;

    const auto silent = forceSilent || muted.load();
    const auto rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    // A mono output has no place to pan to, so both gains are then the plain volume.
    auto [leftGain, rightGain] = outputChannels >= 2 ? constantPowerPan (volume.load(), pan.load())
                                                     : std::pair<float, float> { volume.load(), volume.load() };
    const auto muteTarget = silent ? 0.0f : 1.0f;

    // The exchange stands first so that a pending request is consumed even when another condition
    // also holds. Otherwise the next block would reset the ramps again.
    if (rampResetRequested.exchange (false) || ! rampsReady || std::abs (rampSampleRate - rate) > 0.5)
    {
        const std::pair<GainRamp*, float> ramps[] = { { &muteRamp, muteTarget }, { &leftRamp, leftGain },
                                                      { &rightRamp, rightGain }, { &sendARamp, sendALevel },
                                                      { &sendBRamp, sendBLevel } };

        for (auto [ramp, target] : ramps)
        {
            ramp->reset (rate, rampSeconds);
            // Setting current and target together makes the ramps jump, so a first block or a new
            // sample rate starts at the right level and does not fade in.
            ramp->setCurrentAndTargetValue (target);
        }

        rampSampleRate = rate;
        rampsReady = true;
    }
    else
    {
        // The send ramps get no target here; addSends sets theirs when there is a buffer to feed.
        muteRamp.setTargetValue (muteTarget);
        leftRamp.setTargetValue (leftGain);
        rightRamp.setTargetValue (rightGain);
    }

    // Clearing the flag while audible lets the next silence() cut the voices again.
    if (! silent)
        voicesCut = false;

    // True only when silence is wanted and the fade has finished. Just after a mute the ramp is
    // still smoothing, so the instrument keeps playing underneath the fade.
    const auto fadedOut = [this, silent]
    { return silent && ! muteRamp.isSmoothing() && muteRamp.getCurrentValue() <= silenceThreshold; };

    if (fadedOut())
    {
        silence();
        return;
    }

    // Only a block larger than prepared (or more than two output channels) allocates here.
    juce::AudioBuffer<float> oversized;
    // The view below borrows these pointers, so the oversized buffer has to live until the end of
    // the method.
    float* const* channels = nullptr;

    if (workBuffer.getNumChannels() >= outputChannels && workBuffer.getNumSamples() >= n)
    {
        channels = workBuffer.getArrayOfWritePointers();
    }
    else
    {
        oversized.setSize (outputChannels, n);
        channels = oversized.getArrayOfWritePointers();
    }

    juce::AudioBuffer<float> view (channels, outputChannels, n);
    // The work buffer may still hold the previous block, which would be heard again if the lock is
    // missed and no instrument writes to the view.
    view.clear();

    {
        // Missed, the instrument is silent for this block, and its queued notes and controllers
        // play with the next.
        const RenderLock sl (slotLock, renderWaitsForLock.load (std::memory_order_relaxed));

        if (sl.isLocked())
        {
            takePostedNotesLocked (true);
            ControlEvent controls[controlRingSize];
            const auto numControls = drainControlEvents (controls);
            sortByOffset (controls, numControls);
            // Copied under the lock, because the pad sampler is rendered after its release. When
            // the lock is missed, the kind of the last rendered block stays in use.
            renderedKind = instrumentKind;
            renderInstrument (view, n, controls, numControls);
            // Cleared only after the instrument has played the notes, and inside the lock, so a
            // missed block keeps them and a rendered one does not repeat them.
            pendingMidi.clear();
        }
    }

    renderPadSampler (view, n, events, numEvents, renderedKind);
    applyStereoGainRamps (leftRamp, rightRamp, muteRamp, view, n);
    if (metering.load (std::memory_order_relaxed))
        measureLevels (view, n);

    // The sends are taken after the gain ramps, so volume, pan and mute act on them too.
    if ((sendA != nullptr || sendB != nullptr) && view.getNumChannels() > 0)
        addSends (view, n, sendA, sendB);

    // Read before the loop because the first write drops the buffer's cleared flag, and the
    // remaining channels would then take the add and not the plain copy.
    const auto outputWasClear = output.hasBeenCleared();

    for (int ch = 0; ch < outputChannels; ++ch)
    {
        if (outputWasClear)
            output.copyFrom (ch, startSample, view, ch, 0, n);
        else
            output.addFrom (ch, startSample, view, ch, 0, n);
    }

    // Catches a fade that ended within this block, so the voices are cut now and not one block
    // later.
    if (fadedOut())
        silence();
}

void TrackInstrumentSlot::renderInstrument (juce::AudioBuffer<float>& view, int n, const ControlEvent* controls,
                                            int numControls)
{
    // Builds blockMidi for the instruments that take one MIDI buffer per block, and runs only when
    // one of them is chosen. Positions are held to the block's last sample: with n = 256, an event
    // at 256 moves to 255. The reference wrapper avoids copying the buffer.
    auto clampedMidi = [&]
    {
        blockMidi.clear();

        for (const auto event : pendingMidi)
            addWithinReserve (blockMidi, event.data, event.numBytes, juce::jlimit (0, n - 1, event.samplePosition));

        for (int i = 0; i < numControls; ++i)
            addWithinReserve (blockMidi, controlToMidi (controls[i]), juce::jlimit (0, n - 1, controls[i].sampleOffset));

        return std::ref (blockMidi);
    };

    switch (instrumentKind)
    {
        case InstrumentKind::zonedPreset:
            if (zonedSampler->isLoaded())
                zonedSampler->renderBlock (view, clampedMidi(), n);
            return;

        case InstrumentKind::soundFont:
        {
            if (soundFont == nullptr || ! soundFont->isLoaded())
                return;

            auto& player = *soundFont;

            // Without events there is nothing to split at, so the player renders the block in one
            // call.
            if (pendingMidi.isEmpty() && numControls == 0)
            {
                player.renderBlock (view, 0, n);
                return;
            }

            auto pushNote = [&player] (int type, int note, float velocity)
            {
                SoundFontPlayerEvent event;
                event.type = type;
                event.key = note;
                event.velocity = velocity;
                player.pushEvent (event);
            };

            renderInSubBlocks (
                pendingMidi, controls, numControls, n, [&] (int start, int count) { player.renderBlock (view, start, count); },
                [&] (int note, int velocity) { player.queueNote (note, (float) velocity / 127.0f); },
                [&] (int note, bool now)
                { pushNote (now ? SoundFontPlayerEvent::stopNote : SoundFontPlayerEvent::noteOff, note, 0.0f); },
                [&] (const ControlEvent& event)
                {
                    if (event.type == 0)
                    {
                        SoundFontPlayerEvent wheel;
                        wheel.type = SoundFontPlayerEvent::pitchWheel;
                        wheel.key = juce::jlimit (0, 16383, event.data1);
                        player.pushEvent (wheel);
                    }
                    else if (event.type == 1)
                    {
                        player.handleController (event.data1, event.data2);
                    }
                },
                [&] (int note, int velocity)
                {
                    const auto v = (float) velocity / 127.0f;
                    pushNote (v > 0.0f ? SoundFontPlayerEvent::noteOn : SoundFontPlayerEvent::noteOff, note, v);
                });
            return;
        }

        case InstrumentKind::sfz:
        {
            if (sfzInstrument == nullptr || ! sfzInstrument->isLoaded())
                return;

            // Notes play in buffer order, without the note-on collection used by
            // renderInSubBlocks. The position may equal n, in which case the note acts after the
            // whole block has been rendered.
            int d = 0;

            for (const auto event : pendingMidi)
            {
                const auto p = juce::jlimit (0, n, event.samplePosition);

                if (p > d)
                {
                    sfzInstrument->render (view, d, p - d);
                    d = p;
                }

                if (isNoteOn (event.data, event.numBytes))
                    sfzInstrument->noteOn (event.data[1], (float) event.data[2] / 127.0f);
                else if (isNoteOff (event.data, event.numBytes))
                    sfzInstrument->noteOff (event.data[1]);
            }

            if (d < n)
                sfzInstrument->render (view, d, n - d);
            return;
        }

        case InstrumentKind::padSampler:
            // Nothing to do here: renderBlock calls renderPadSampler afterwards, and that plays
            // the pads.
            return;

        case InstrumentKind::builtInSynth:
        {
            if (builtInSynth == nullptr)
                return;

            auto& synthesiser = *builtInSynth;
            const auto range = controllerState.pitchBendRange.load();
            // The NaN test is needed because jlimit's comparisons are all false for NaN and would
            // let it through.
            synthesiser.setPitchBendRange (std::isnan (range) ? 2.0f : juce::jlimit (0.0f, 24.0f, range));

            renderInSubBlocks (
                pendingMidi, controls, numControls, n,
                [&] (int start, int count) { synthesiser.render (view, start, count); },
                [&] (int note, int velocity) { synthesiser.noteOn (note, (float) velocity / 127.0f); },
                [&] (int note, bool now)
                {
                    if (now)
                        synthesiser.releaseNoteNow (note);
                    else
                        synthesiser.noteOff (note);
                },
                [&] (const ControlEvent& event)
                {
                    if (event.type == 0)
                        synthesiser.setPitchWheel (event.data1);
                    else if (event.type == 1)
                        synthesiser.sendController (event.data1, event.data2);
                    else
                        synthesiser.setChannelPressure ((float) event.data1 / 127.0f);
                },
                [&] (int note, int velocity) { synthesiser.noteOn (note, (float) velocity / 127.0f); });
            return;
        }

        case InstrumentKind::hostedPlugin:
        {
            if (hostedInstrument == nullptr)
                return;

            // Cleared even when no events are pending, or the plug-in would get the last block's
            // events again.
            hostedMidi.clear();

            if (! pendingMidi.isEmpty() || numControls > 0)
            {
                auto it = pendingMidi.cbegin();
                const auto end = pendingMidi.cend();
                int c = 0;
                CollectedNote collected[maxCollectedNoteOns];
                // The plug-in gets the whole block at once, so events must lie on a real sample.
                // Late ones go to n - 1, where renderInSubBlocks would allow n.
                const auto last = n - 1;

                while (it != end || c < numControls)
                {
                    auto p = last;

                    if (it != end)
                        p = juce::jlimit (0, last, (*it).samplePosition);
                    if (c < numControls)
                        p = juce::jmin (p, juce::jlimit (0, last, controls[c].sampleOffset));

                    int numCollected = 0;

                    // Follows the ordering of renderInSubBlocks, but writes messages where that
                    // one calls the instrument. A MidiBuffer keeps events of equal position in the
                    // order they were added, so the order of the adds matters.
                    for (; it != end && juce::jlimit (0, last, (*it).samplePosition) == p; ++it)
                    {
                        const auto event = *it;

                        if (isNoteOn (event.data, event.numBytes))
                        {
                            if (numCollected < maxCollectedNoteOns)
                                collected[numCollected++] = { event.data[1], event.data[2] };
                            else
                                addWithinReserve (hostedMidi, juce::MidiMessage (0x90, event.data[1], event.data[2]), p);
                        }
                        else if (isNoteOff (event.data, event.numBytes))
                        {
                            CollectedNote shortNote;
                            if (takeCollectedNoteOn (collected, numCollected, event.data[1], shortNote))
                                addWithinReserve (hostedMidi,
                                                  juce::MidiMessage (0x90, shortNote.note, shortNote.velocity), p);

                            addWithinReserve (hostedMidi, juce::MidiMessage (0x80, event.data[1], 0), p);
                        }
                        else
                        {
                            // Other messages are passed on unchanged, ahead of the note-ons still
                            // collected for this position.
                            addWithinReserve (hostedMidi, event.data, event.numBytes, p);
                        }
                    }

                    for (; c < numControls && juce::jlimit (0, last, controls[c].sampleOffset) == p; ++c)
                        addWithinReserve (hostedMidi, controlToMidi (controls[c]), p);

                    for (int i = 0; i < numCollected; ++i)
                        addWithinReserve (hostedMidi, juce::MidiMessage (0x90, collected[i].note, collected[i].velocity), p);
                }
            }

            // Called with or without events, since notes begun in earlier blocks may still be
            // sounding.
            hostedInstrument->processBlock (view, hostedMidi, 0, n);
            return;
        }

        case InstrumentKind::synthVoices:
        default:
            synth.renderNextBlock (view, clampedMidi(), 0, n);

            // The view holds only the synth's output at this point. Scaling it after
            // renderPadSampler would turn the pads down too.
            if (sampleLoaded)
                view.applyGain (0, n, loadedSampleScale);
            return;
    }
}

void TrackInstrumentSlot::renderPadSampler (juce::AudioBuffer<float>& view, int n, const NoteRepeatEvent* events,
                                            int numEvents, InstrumentKind kind)
{
    if (padSampler == nullptr)
        return;

    // The event list can hold other tracks' events, so only pad voices with this slot's track
    // index count.
    auto isOurs = [this] (const NoteRepeatEvent& e) { return e.padVoice && e.trackIndex == trackIndex; };
    auto hasOurEvent = false;

    for (int i = 0; events != nullptr && i < numEvents && ! hasOurEvent; ++i)
        hasOurEvent = isOurs (events[i]);

    if (! hasOurEvent)
    {
        // Pads started earlier ring out even after the slot has changed to another instrument
        // kind.
        if (kind == InstrumentKind::padSampler || padSampler->isSounding())
            padSampler->renderBlock (view, 0, n);
        return;
    }

    int c = 0;

    // With n = 256 and events at 64 and 200, this renders 0-64, 64-200 and 200-256, with a pad
    // call between the parts. An event earlier than c acts at c without rendering, and one at or
    // past n acts after the last sample, to be heard from the next block.
    for (int i = 0; i < numEvents; ++i)
    {
        const auto& e = events[i];

        if (! isOurs (e))
            continue;

        if (e.sampleOffset >= c)
        {
            const auto until = juce::jmin (e.sampleOffset, n);

            if (until > c)
                padSampler->renderBlock (view, c, until - c);

            c = until;
        }

        if (e.noteOn)
            padSampler->triggerPad (e.samplerPad, e.velocity, e.tuneSemitones, e.decayMs, e.cutoffHz);
        else
            padSampler->releasePad (e.samplerPad);
    }

    if (c < n)
        padSampler->renderBlock (view, c, n - c);
}

void TrackInstrumentSlot::silence()
{
    // Done before the lock is tried, so the meters drop to zero even when it is missed.
    clearMeters();
    const RenderLock sl (slotLock, renderWaitsForLock.load (std::memory_order_relaxed));

    // Missed, the next block tries again.
    if (! sl.isLocked())
        return;

    takePostedNotesLocked (false);
    // This runs in every silent block that gets the lock, ahead of the voicesCut test, so that
    // notes pending during a mute do not burst out when it ends.
    pendingMidi.clear();
    resetMidiState();

    if (voicesCut)
        return;

    // In juce::Synthesiser, channel 0 means every channel, and false stops the voices without a
    // tail.
    synth.allNotesOff (0, false);
    zonedSampler->allNotesOff (false);

    if (soundFont != nullptr)
        soundFont->allNotesOff();
    if (sfzInstrument != nullptr)
        sfzInstrument->allNotesOff();
    if (builtInSynth != nullptr)
        builtInSynth->resetControllers();

    if (hostedInstrument != nullptr)
    {
        hostedInstrument->sendAllNotesOff();
        hostedInstrument->reset();
    }

    if (padSampler != nullptr)
        padSampler->stopAllVoices();

    voicesCut = true;
}

// Reads the mute ramp and not the mute flag, so a slot still fading is not yet silent. A pending
// reset also gives false, because the ramp's value is then about to be replaced.
bool TrackInstrumentSlot::isSilent() const noexcept
{
    return rampsReady && ! rampResetRequested.load() && ! muteRamp.isSmoothing()
           && muteRamp.getCurrentValue() <= silenceThreshold;
}

bool TrackInstrumentSlot::isSendAActive() const noexcept
{
    // Ramps waiting for their reset hold the level of a render before (an export's start resets
    // them to the send as it is now), which must not count as a send still in use.
    return sendALevel > 1.0e-4f
           || (rampsReady && ! rampResetRequested.load()
               && (sendARamp.isSmoothing() || sendARamp.getCurrentValue() > 1.0e-4f));
}

void TrackInstrumentSlot::clearMeters() noexcept
{
    meanRms = peak = rmsLeft = rmsRight = peakLeft = peakRight = 0.0f;
}

void TrackInstrumentSlot::setMetering (bool on) noexcept
{
    metering.store (on, std::memory_order_relaxed);
    // With metering off, renderBlock skips measureLevels, and the last levels would otherwise stay
    // on display.
    if (! on)
        clearMeters();
}

void TrackInstrumentSlot::measureLevels (const juce::AudioBuffer<float>& buffer, int n) noexcept
{
    if (n < 1 || buffer.getNumChannels() < 1)
        return;

    const auto measure = [&buffer, n] (int channel, float& rms, float& channelPeak)
    {
        // A buffer still marked as cleared is known to be all zeros, so the scan can be skipped.
        if (buffer.hasBeenCleared())
        {
            rms = channelPeak = 0.0f;
            return;
        }

        const auto levels = levelsOf (buffer.getReadPointer (channel), n);
        channelPeak = levels.peak;
        rms = levels.rms;
    };

    float leftRms = 0.0f, leftPeak = 0.0f;
    measure (0, leftRms, leftPeak);
    // A mono buffer shows the same level on both sides, as the right values start as copies of the
    // left.
    float rightRms = leftRms, rightPeak = leftPeak;

    if (buffer.getNumChannels() > 1)
        measure (1, rightRms, rightPeak);

    // The meters read these from the message thread.
    rmsLeft.store (leftRms, std::memory_order_relaxed);
    rmsRight.store (rightRms, std::memory_order_relaxed);
    peakLeft.store (leftPeak, std::memory_order_relaxed);
    peakRight.store (rightPeak, std::memory_order_relaxed);
    // This is the plain mean of the two RMS values: 0.2 and 0.4 give 0.3. The overall peak is the
    // louder side, not a mean.
    meanRms.store ((leftRms + rightRms) * 0.5f, std::memory_order_relaxed);
    peak.store (juce::jmax (leftPeak, rightPeak), std::memory_order_relaxed);
}

void TrackInstrumentSlot::addSends (const juce::AudioBuffer<float>& block, int n, juce::AudioBuffer<float>* sendA,
                                    juce::AudioBuffer<float>* sendB) noexcept
{
    if (n < 1 || block.getNumChannels() < 1)
        return;

    // A send buffer with fewer than two channels or too few samples is skipped, and its ramp is
    // then left where it was.
    if (sendA != nullptr && sendA->getNumChannels() >= 2 && sendA->getNumSamples() >= n)
    {
        sendARamp.setTargetValue (sendALevel);
        addWithGainRamp (*sendA, block, n, sendARamp);
    }

    if (sendB != nullptr && sendB->getNumChannels() >= 2 && sendB->getNumSamples() >= n)
    {
        sendBRamp.setTargetValue (sendBLevel);
        addWithGainRamp (*sendB, block, n, sendBRamp);
    }
}
} // namespace hxv
