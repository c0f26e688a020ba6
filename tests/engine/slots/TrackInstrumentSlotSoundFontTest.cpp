/*
 * Renders a SoundFont slot block by block and judges notes and controllers by the peak of the
 * output, and steady rendering by its heap use. SoundFontSlot writes a small looping font, loads
 * it and renders one block per blockPeak call, so the number of calls is also the passing of time.
 * A constructor cannot stop a test, so the tests assert its loaded flag before playing.
 */
#include "engine/SlotTestRig.h"
#include "support/AllocationCounter.h"
#include "support/Sf2Builder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using slottest::SlotRig;

namespace
{
/** One looped sine preset, so a held note sounds until it is released. */
juce::File writeLoopedFont (const juce::File& file)
{
    testsupport::Sf2Builder builder;
    const auto sample = builder.addSample (testsupport::sf2Sine (100, 200), 44100, 60, 100, 19100);
    // Generator 54 set to 1 loops the sample, and generator 38 at -3600 timecents gives a release
    // of 2^-3 = 0.125 s, short enough for a released note to fade within the blocks that follow.
    const auto instrument = builder.addInstrument (
        "Loop", { { testsupport::sf2Gen (54, 1), testsupport::sf2Gen (38, -3600), testsupport::sf2Gen (53, sample) } });
    builder.addPreset ("Organ Loop", 0, 0, { { testsupport::sf2Gen (41, instrument) } });
    return builder.writeTo (file);
}

struct SoundFontSlot
{
    SoundFontSlot()
    {
        font = writeLoopedFont (temp.getChildFile ("Loop.sf2"));
        loaded = rig.slot->loadSoundFontFile (font.getFullPathName(), {});
    }

    float blockPeak (int from = 0)
    {
        juce::AudioBuffer<float> out (2, slottest::block);
        out.clear();
        rig.slot->renderBlock (out, 0, slottest::block, nullptr, 0, nullptr, nullptr, false);
        return out.getMagnitude (0, from, slottest::block - from);
    }

    // Members are destroyed in reverse order, so the rig and its slot go before the temporary
    // folder does.
    testsupport::TempFolder temp;
    juce::File font;
    SlotRig rig;
    bool loaded = false;
};
} // namespace

TEST (TrackInstrumentSlotSoundFont, NoteOffAndOnAtOneOffsetRetriggers)
{
    for (const auto retrigger : { false, true })
    {
        SCOPED_TRACE (retrigger ? "off and on" : "off only");
        SoundFontSlot sf;
        ASSERT_TRUE (sf.loaded);
        EXPECT_EQ (sf.rig.slot->getDisplayName(), "Organ Loop");
        sf.rig.slot->noteOn (60, 1.0f, 0);

        for (int b = 0; b < 8; ++b)
            sf.blockPeak();

        // Both messages share offset 100. Handled in the wrong order, the off would end the new
        // note too, and the later peak would be as low as in the run without a retrigger.
        sf.rig.slot->noteOff (60, 100);

        if (retrigger)
            sf.rig.slot->noteOn (60, 1.0f, 100);

        sf.blockPeak();

        for (int b = 0; b < 10; ++b)
            sf.blockPeak();

        const auto later = sf.blockPeak();

        if (retrigger)
            EXPECT_GT (later, 0.01f);
        else
            EXPECT_LT (later, 1.0e-4f);
    }
}

TEST (TrackInstrumentSlotSoundFont, ControllersPastTheBlockActFromTheNextBlock)
{
    SoundFontSlot sf;
    ASSERT_TRUE (sf.loaded);
    sf.rig.slot->noteOn (60, 1.0f, 0);

    for (int b = 0; b < 8; ++b)
        sf.blockPeak();

    // Measures from sample 400 on, the end of the block, where a volume change applied too early
    // would show.
    const auto before = sf.blockPeak (400);
    sf.rig.slot->controllerChange (7, 0, 5000);
    const auto sameBlock = sf.blockPeak (400);

    for (int b = 0; b < 10; ++b)
        sf.blockPeak();

    EXPECT_NEAR (sameBlock, before, before * 0.05f) << "the volume change waits for the end of the block";
    EXPECT_LT (sf.blockPeak(), before * 0.01f);
}

TEST (TrackInstrumentSlotSoundFont, SteadyStateRenderingAllocatesNothing)
{
    SoundFontSlot sf;
    ASSERT_TRUE (sf.loaded);
    auto playBlock = [&] (int b)
    {
        sf.rig.slot->noteOn (48 + b % 24, 0.7f, (b * 31) % 512);
        sf.rig.slot->noteOff (48 + (b + 12) % 24, (b * 47) % 512);
        sf.rig.slot->pitchWheel (8192 + (b % 64), (b * 13) % 512);
        sf.blockPeak();
    };

    for (int b = 0; b < 64; ++b)
        playBlock (b);

    testsupport::AllocationCounter counter;

    // The block number goes on from 64, so the pattern of keys and offsets continues unbroken and
    // the counted blocks repeat the kind of work done in the warm-up.
    for (int b = 64; b < 400; ++b)
        playBlock (b);

    EXPECT_EQ (counter.getTotal(), 0u);
}
