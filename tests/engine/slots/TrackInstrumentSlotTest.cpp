/*
 * Drives a single instrument slot through SlotRig and checks its settings, sound, meters, sends
 * and locking. Most cases queue a note with noteOn, render some blocks and measure the buffer,
 * because volume, mute and send changes reach the audio through ramps that need time to settle.
 * Expected levels build on the default voice, a sine with a peak of 0.22, times the default volume
 * of 0.8, so about 0.176 at centre pan. Tests that need a start offset, send buffers or the solo
 * flag call renderBlock themselves. The final test sets a render against a state restore on
 * another thread.
 */
#include "engine/SlotTestRig.h"
#include "engine/pads/MpcPadSampler.h"
#include "instruments/NoteRepeatEvent.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using slottest::SlotRig;

namespace
{
float rmsOf (const juce::AudioBuffer<float>& b, int channel, int start, int n) { return b.getRMSLevel (channel, start, n); }
} // namespace

TEST (TrackInstrumentSlot, ClampsMixSettingsAndReportsANewSlotEmpty)
{
    SlotRig rig;
    auto& slot = *rig.slot;
    EXPECT_EQ (slot.getInstrumentId(), "");
    EXPECT_EQ (slot.getDisplayName(), "");
    EXPECT_EQ (slot.getInstrumentKind(), hxv::InstrumentKind::synthVoices);

    // The ceiling is +12 dB as a linear gain: 10^(12/20) = 3.9810717.
    slot.setVolume (10.0f);
    EXPECT_FLOAT_EQ (slot.getVolume(), 3.9810717f);
    slot.setVolume (-1.0f);
    EXPECT_FLOAT_EQ (slot.getVolume(), 0.0f);
    slot.setPan (-3.0f);
    EXPECT_FLOAT_EQ (slot.getPan(), -1.0f);
    // NaN compares false with both limits, so a plain range test would not catch it. The -1
    // expected here is what the clamped -3 left behind.
    slot.setPan (std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ (slot.getPan(), -1.0f) << "a non-finite pan is ignored";
    slot.setSendALevel (2.0f);
    EXPECT_FLOAT_EQ (slot.getSendALevel(), 1.0f);

    EXPECT_EQ (slot.getDefaultVoiceParameter (3), 0.2f);
    slot.setDefaultVoiceParameter (3, 50.0f);
    EXPECT_EQ (slot.getDefaultVoiceParameter (3), 50.0f) << "stored unclamped";
    EXPECT_EQ (slot.getDefaultVoiceParameter (8), 0.0f);
    // Unlike the voice parameter above, which keeps 50 as given, the waveform index is limited, so
    // 9 becomes 3. Code that reads voice parameters cannot count on a range.
    slot.setDefaultWaveform (9);
    EXPECT_EQ (slot.getDefaultWaveform(), 3);
}

TEST (TrackInstrumentSlot, VocalFlagAndBusFollowTheName)
{
    struct Case { int index; const char* name; bool vocal; int bus; };
    // "Lea" goes to bus 2 without being vocal, so the bus number alone does not tell whether a
    // track is a vocal.
    const Case cases[] = { { 0, "Lead Vox", true, 2 }, { 0, "Singer", true, 2 }, { 0, "Lea", false, 2 },
                           { 1, "Bass Line", false, 1 }, { 9, "Strings", false, 0 }, { 2, "Hi Hat", false, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SlotRig rig (c.index, c.name);
        EXPECT_EQ (rig.slot->isVocal(), c.vocal);
        EXPECT_EQ (rig.slot->getBusIndex(), c.bus);
    }
}

// The gains follow a quarter circle scaled by root 2, so the centre gives each side the plain
// volume and a hard pan gives one side volume times 1.414. Pan 0.5 becomes the angle (0.5 + 1) *
// pi / 4 = 0.375 pi, for gains of about 0.541 and 1.307; their squares still add up to 2.
TEST (TrackInstrumentSlot, ConstantPowerPanWithACentreDeadZone)
{
    const auto root2 = std::sqrt (2.0f);
    struct Case { float volume, pan, left, right; };
    // Pan 0.0005 shows the dead zone: the curve itself would give a left gain near 0.7997, about
    // 0.0003 off and far outside the tolerance of 1e-6. Pan -5 is limited to -1.
    const Case cases[] = { { 0.8f, 0.0f, 0.8f, 0.8f },          { 0.8f, 0.0005f, 0.8f, 0.8f },
                           { 0.8f, 1.0f, 0.0f, 0.8f * root2 },  { 0.8f, -1.0f, 0.8f * root2, 0.0f },
                           { 0.8f, -5.0f, 0.8f * root2, 0.0f }, { 1.0f, 0.5f, std::cos (0.375f * juce::MathConstants<float>::pi) * root2,
                                                                 std::sin (0.375f * juce::MathConstants<float>::pi) * root2 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.volume) + " / " + juce::String (c.pan));
        const auto [left, right] = hxv::constantPowerPan (c.volume, c.pan);
        EXPECT_NEAR (left, c.left, 1.0e-6f);
        EXPECT_NEAR (right, c.right, 1.0e-6f);
    }
}

TEST (TrackInstrumentSlot, RendersTheDefaultSineWithPanAndVolume)
{
    struct Case { float pan; int channels; float leftGain; float rightGain; };
    // The last case pans hard right on one channel and still expects 0.8, because a mono output
    // has no second side to pan to.
    const Case cases[] = { { 0.0f, 2, 0.8f, 0.8f }, { 1.0f, 2, 0.0f, 0.8f * std::sqrt (2.0f) }, { 1.0f, 1, 0.8f, 0.8f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.pan) + " on " + juce::String (c.channels) + " channels");
        SlotRig rig;
        rig.slot->setPan (c.pan);
        rig.slot->noteOn (69, 1.0f, 0);
        // Blocks of 333 do not divide 9600, so the render ends with a shorter block. Only the
        // second half is measured, after the note's attack; 4800 samples at 48 kHz hold 44 whole
        // cycles of 440 Hz, which keeps the RMS free of a cut cycle.
        const auto out = rig.render (9600, c.channels, 333);
        const auto sineRms = 0.22f / std::sqrt (2.0f);

        EXPECT_NEAR (rmsOf (out, 0, 4800, 4800), sineRms * c.leftGain, 0.004f);

        if (c.channels > 1)
        {
            EXPECT_NEAR (rmsOf (out, 1, 4800, 4800), sineRms * c.rightGain, 0.004f);
        }

        EXPECT_GT (rig.slot->getPeak(), 0.0f);
    }
}

// Two slots get the same note and differ in metering alone, so their output must match bit for
// bit. That guards the rule that measuring only reads the samples.
TEST (TrackInstrumentSlot, MeteringOffLeavesTheMetersAtZeroAndTheSamplesAsTheyWere)
{
    SlotRig metered, unmetered;
    unmetered.slot->setMetering (false);
    metered.slot->noteOn (69, 1.0f, 0);
    unmetered.slot->noteOn (69, 1.0f, 0);

    const auto withMeters = metered.render (4800, 2, 333);
    const auto withoutMeters = unmetered.render (4800, 2, 333);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < withMeters.getNumSamples(); ++i)
            ASSERT_EQ (withMeters.getSample (c, i), withoutMeters.getSample (c, i)) << "channel " << c << " sample " << i;

    EXPECT_GT (metered.slot->getPeak(), 0.1f);
    EXPECT_EQ (unmetered.slot->getPeak(), 0.0f);
    EXPECT_EQ (unmetered.slot->getMeanRms(), 0.0f);

    // Turned off while it shows a level, it reads 0 at once; turned on, it measures again.
    metered.slot->setMetering (false);
    EXPECT_EQ (metered.slot->getPeakLeft(), 0.0f);
    unmetered.slot->setMetering (true);
    // The note queued at the start is still held, so one block with metering back on is enough to
    // show a level.
    unmetered.render (512);
    EXPECT_GT (unmetered.slot->getPeak(), 0.1f);
}

// The meters describe the latest block, not an average over the render. Each size takes another
// path through the summing: 512 is two runs of 256, 333 is one run plus 77 samples, which are nine
// eights and five over, 37 is four eights and five over, and 7 has no full eight.
TEST (TrackInstrumentSlot, TheMetersReadEachBlocksPeakAndRmsOfBothChannels)
{
    // Sizes with whole runs of 256, a part run, eights with a rest, and fewer than eight samples.
    for (const int blockSize : { 512, 333, 37, 7 })
    {
        SCOPED_TRACE (juce::String (blockSize) + "-sample blocks");
        SlotRig rig;
        rig.slot->setPan (0.5f);
        rig.slot->noteOn (69, 1.0f, 0);
        const int count = 8 * blockSize;
        const auto out = rig.render (count, 2, blockSize);
        const int last = count - blockSize;

        const float peaks[] = { rig.slot->getPeakLeft(), rig.slot->getPeakRight() };
        const float levels[] = { rig.slot->getRmsLeft(), rig.slot->getRmsRight() };
        for (int channel = 0; channel < 2; ++channel)
        {
            // A silent block would make the comparisons below pass with zero on both sides.
            ASSERT_GT (out.getMagnitude (channel, last, blockSize), 0.0f) << "channel " << channel;
            EXPECT_EQ (peaks[channel], out.getMagnitude (channel, last, blockSize)) << "channel " << channel;
            // The peak must match exactly, as it is one of the samples. The RMS gets a relative
            // tolerance because adding the squares in another order rounds differently.
            const auto rms = out.getRMSLevel (channel, last, blockSize);
            EXPECT_NEAR (levels[channel], rms, rms * 1.0e-6f) << "channel " << channel;
        }
        EXPECT_NE (peaks[0], peaks[1]) << "the pan gives the channels their own levels";
    }
}

// Follows a mute through its fade, the silence after it and the return. 12 ms at 48 kHz is 576
// samples, so the fade fills the first block of 512 and ends 64 samples into the second; the two
// renderBlock calls must carry the ramp across that boundary.
TEST (TrackInstrumentSlot, MutingFadesOverTwelveMillisecondsThenStopsWriting)
{
    SlotRig rig;
    auto& slot = *rig.slot;
    slot.noteOn (69, 1.0f, 0);
    rig.render (4800);
    slot.setMute (true);

    juce::AudioBuffer<float> out (2, 3 * slottest::block);
    out.clear();

    for (int b = 0; b < 2; ++b)
        slot.renderBlock (out, b * slottest::block, slottest::block, nullptr, 0, nullptr, nullptr, false);

    // 576 samples of ramp at 48 kHz: loud at the start, fading, silent from sample 576 on.
    EXPECT_GT (out.getMagnitude (0, 0, 48), 0.8f * 0.2f);
    // At sample 480 a straight fade has 96 of its 576 samples left, a gain of about 0.17, just
    // under the 0.2 allowed here.
    EXPECT_LT (out.getMagnitude (0, 480, 32), 0.8f * 0.22f * 0.2f);
    EXPECT_EQ (out.getMagnitude (0, 576, 1024 - 576), 0.0f);
    EXPECT_TRUE (slot.isSilent());

    // Later blocks leave the output alone.
    juce::AudioBuffer<float> untouched (2, slottest::block);

    // A value other than zero is needed here: in a cleared buffer, a slot that wrote silence would
    // look the same as one that wrote nothing.
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (untouched.getWritePointer (ch), 0.25f, slottest::block);

    slot.renderBlock (untouched, 0, slottest::block, nullptr, 0, nullptr, nullptr, false);
    EXPECT_EQ (untouched.findMinMax (0, 0, slottest::block), juce::Range<float> (0.25f, 0.25f));
    EXPECT_EQ (slot.getMeanRms(), 0.0f);

    // Unmuting starts from silence: the cut voices are gone and a new note fades in.
    slot.setMute (false);
    slot.noteOn (69, 1.0f, 0);
    const auto back = rig.render (2048);
    // After 64 of 576 samples the gain has climbed to about 0.11, below the 0.15 allowed. A slot
    // that came back at full gain would fail unless the note's own attack hid it.
    EXPECT_LT (back.getMagnitude (0, 0, 64), 0.8f * 0.22f * 0.15f);
    EXPECT_NEAR (back.getMagnitude (0, 1024, 1024), 0.8f * 0.22f, 0.01f);
}

TEST (TrackInstrumentSlot, ForceSilentAndSendsArePostFader)
{
    SlotRig rig;
    auto& slot = *rig.slot;
    slot.setSendALevel (0.5f);
    slot.requestRampReset();
    slot.noteOn (69, 1.0f, 0);

    juce::AudioBuffer<float> out (2, 512), sendA (2, 512), sendB (2, 512);
    float sendPeak = 0.0f, outPeak = 0.0f;

    // The ten blocks let the ramps and the attack settle. Both peaks are overwritten on each pass,
    // so the comparison uses the last block, where a send level of 0.5 must give half of what the
    // output got after volume and pan.
    for (int b = 0; b < 10; ++b)
    {
        out.clear();
        sendA.clear();
        sendB.clear();
        slot.renderBlock (out, 0, 512, nullptr, 0, &sendA, &sendB, false);
        sendPeak = sendA.getMagnitude (0, 0, 512);
        outPeak = out.getMagnitude (0, 0, 512);
    }

    EXPECT_NEAR (sendPeak, outPeak * 0.5f, 1.0e-4f);
    EXPECT_EQ (sendB.getMagnitude (0, 0, 512), 0.0f) << "send B level 0";
    EXPECT_TRUE (slot.isSendAActive());

    // The final argument forces silence. Four blocks are 2048 samples, well past the 576-sample
    // fade, and the clear in each pass leaves only the last block's sound to measure. Passing null
    // for both sends is allowed.
    for (int b = 0; b < 4; ++b)
    {
        out.clear();
        slot.renderBlock (out, 0, 512, nullptr, 0, nullptr, nullptr, true);
    }

    EXPECT_EQ (out.getMagnitude (0, 0, 512), 0.0f) << "another track's solo silences this one";
}

// A send taken back to nothing between two exports: the next export starts its ramps from the
// send as it is now, so the ramp left at the old level must not keep the room reverb away.
TEST (TrackInstrumentSlot, AnOldSendRampIsNoSendInUseOnceItsResetIsAsked)
{
    SlotRig rig;
    auto& slot = *rig.slot;
    slot.setSendALevel (0.6f);
    slot.requestRampReset();
    slot.noteOn (69, 1.0f, 0);

    juce::AudioBuffer<float> out (2, 512), sendA (2, 512), sendB (2, 512);
    // These blocks leave the send ramp standing at 0.6, the old level that the checks below depend
    // on.
    for (int b = 0; b < 4; ++b)
    {
        out.clear();
        sendA.clear();
        slot.renderBlock (out, 0, 512, nullptr, 0, &sendA, &sendB, false);
    }

    slot.setSendALevel (0.0f); // an undo, with no audio rendered since
    EXPECT_TRUE (slot.isSendAActive()) << "live, the ramp still fades the send out";

    slot.requestRampReset(); // as an export's start asks
    EXPECT_FALSE (slot.isSendAActive());
}

// Rendering must not touch the heap once it has warmed up, whichever sound source the slot uses.
// The pad sampler is bound in each setup, but only padTrack switches the slot to it.
TEST (TrackInstrumentSlot, SteadyStateRenderingAllocatesNothing)
{
    enum class Setup { defaultSine, builtInSynth, padTrack };

    for (const auto setup : { Setup::defaultSine, Setup::builtInSynth, Setup::padTrack })
    {
        SCOPED_TRACE ((int) setup);
        SlotRig rig (2, "Keys");
        auto& slot = *rig.slot;
        hxv::MpcPadSampler pads;
        pads.setSampleRate (slottest::rate);
        auto sample = std::make_shared<juce::AudioBuffer<float>> (1, 4800);
        juce::FloatVectorOperations::fill (sample->getWritePointer (0), 0.3f, 4800);
        pads.setPadSample (0, sample, 0, 0, "Hit", 60);
        slot.bindPadSampler (&pads);

        if (setup == Setup::builtInSynth)
            ASSERT_TRUE (slot.loadBuiltInSynthPreset ("analog:classic_saw_lead"));
        else if (setup == Setup::padTrack)
            slot.setPadMode (true);

        juce::AudioBuffer<float> out (2, 512), sendA (2, 512), sendB (2, 512);
        hxv::NoteRepeatEvent hits[2];
        hits[0].trackIndex = hits[1].trackIndex = 2;
        hits[0].velocity = hits[1].velocity = 1.0f;
        hits[1].noteOn = false;

        // Block b starts one note and releases the one begun six blocks earlier: block 6 starts 66
        // and releases 60 from block 0. About six notes therefore stay held while voices keep
        // being reused. The odd factors spread the offsets over the block.
        auto playBlock = [&] (int b)
        {
            slot.noteOn (60 + b % 12, 0.8f, (b * 37) % 512);
            slot.noteOff (60 + (b + 6) % 12, (b * 53) % 512);
            slot.controllerChange (1, b % 128, 100);
            slot.pitchWheel (8192 + b, 5000);
            // The repeat pair is not kept in time order: in block 33 the hit falls at 957 % 512 =
            // 445 and its release at 2343 % 512 = 295.
            hits[0].sampleOffset = (b * 29) % 512;
            hits[1].sampleOffset = (b * 71) % 512;
            out.clear();
            slot.renderBlock (out, 0, 512, hits, b % 3 == 0 ? 2 : 0, &sendA, &sendB, false);
        };

        slot.setSendALevel (0.3f);

        // Anything allocated on first use has to happen in these 32 blocks, since the counter
        // starts after them.
        for (int b = 0; b < 32; ++b)
            playBlock (b);

        testsupport::AllocationCounter counter;

        for (int b = 32; b < 400; ++b)
            playBlock (b);

        EXPECT_EQ (counter.getTotal(), 0u);
        // Without this, a slot that had gone silent could pass by doing no work.
        EXPECT_GT (slot.getPeak(), 0.0f);
    }
}

// The level must not depend on how the host cuts up time; with blocks of one sample, any state
// reset per block would show as a wrong RMS.
TEST (TrackInstrumentSlot, RenderAcceptsOddAndSingleSampleBlocks)
{
    for (const auto blockSize : { 1, 7, 511, 512 })
    {
        SCOPED_TRACE (blockSize);
        SlotRig rig;
        rig.slot->noteOn (69, 1.0f, 0);
        const auto out = rig.render (4800, 2, blockSize);
        EXPECT_NEAR (rmsOf (out, 0, 2400, 2400), 0.8f * 0.22f / std::sqrt (2.0f), 0.004f);
    }
}

TEST (TrackInstrumentSlot, AMonoOutputFeedsBothSidesOfTheSend)
{
    SlotRig rig;
    auto& slot = *rig.slot;
    slot.setPan (1.0f);
    slot.setSendBLevel (1.0f);
    slot.noteOn (69, 1.0f, 0);
    juce::AudioBuffer<float> out (1, 512), sendA (2, 512), sendB (2, 512);

    // By the sixth block the send ramp has to stand at exactly 1, because the samples are then
    // compared for equality and not within a tolerance.
    for (int b = 0; b < 6; ++b)
    {
        out.clear();
        sendA.clear();
        sendB.clear();
        slot.renderBlock (out, 0, 512, nullptr, 0, &sendA, &sendB, false);
    }

    EXPECT_NEAR (out.getMagnitude (0, 0, 512), 0.8f * 0.22f, 0.005f) << "one channel: pan does not apply";

    for (int i = 0; i < 512; ++i)
    {
        ASSERT_EQ (sendB.getSample (0, i), out.getSample (0, i));
        ASSERT_EQ (sendB.getSample (1, i), out.getSample (0, i));
    }
}

// Live audio must not stall on slotLock, so a live render gives up its block and keeps the note
// queued. An offline render has no deadline and must not lose a block, so it waits. Three events
// fix the order of the threads, so the result does not rest on timing.
TEST (TrackInstrumentSlot, ALiveRenderLeavesABlockToASlowStateCallAndAnOfflineOneWaitsForIt)
{
    for (const bool offline : { false, true })
    {
        SCOPED_TRACE (offline ? "offline" : "live");
        SlotRig rig;
        auto& slot = *rig.slot;
        auto log = std::make_shared<slottest::FakeHostedInstrument::Log>();
        ASSERT_TRUE (slot.setHostedInstrument (std::make_unique<slottest::FakeHostedInstrument> (log), {}, {}));
        slot.setHostedNonRealtime (offline);
        slot.noteOn (60, 1.0f, 0);

        // The message thread restores the plug-in's state, which holds slotLock for as long as the
        // plug-in takes.
        juce::WaitableEvent entered, release, rendered;
        // Runs inside the plug-in's state call, on the restoring thread. The limit of 20 s is
        // longer than the 10 s waits of the test, so a live render that wrongly blocked is
        // reported while the lock is still held.
        log->duringSetState = [&]
        {
            entered.signal();
            release.wait (20000);
        };
        std::thread restoring ([&] { slot.setHostedInstrumentState ("c3RhdGU="); });
        // Rendering may start only once the state call is under way; otherwise the render could
        // take the lock first and prove nothing.
        ASSERT_TRUE (entered.wait (10000));

        std::thread audio ([&]
                           {
                               rig.render (slottest::block);
                               rendered.signal();
                           });

        if (! offline)
        {
            EXPECT_TRUE (rendered.wait (10000)) << "the live render waited for the state call";
            EXPECT_TRUE (log->messages.empty());
        }

        // Must come before the joins: the restoring thread waits for this signal, and offline the
        // audio thread waits for the restoring one.
        release.signal();
        audio.join();
        restoring.join();

        // Live, the note comes with the next block; offline, with the block that waited.
        if (! offline)
            rig.render (slottest::block);

        // Exactly one message shows that the skipped block neither lost the note nor sent it
        // twice. The bytes are a note-on for channel 1, with velocity 1.0 scaled to 127.
        ASSERT_EQ (log->messages.size(), 1u);
        EXPECT_EQ (log->messages[0], (std::vector<juce::uint8> { 0x90, 60, 127 }));
        EXPECT_EQ (log->state, "c3RhdGU=");
    }
}
