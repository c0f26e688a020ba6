/*
 * Checks the pad sampler from loading samples to the sound it renders. Most tests give pads flat
 * samples of different levels, trigger them and read the output peak, so the peak tells which
 * voices are sounding. Settings are read as a copy, changed and written back, and take effect for
 * later triggers. Other tests cover file loading, hits delivered through a track slot, and the
 * state that says whether a pad holds a sample.
 */
#include "engine/pads/MpcPadSampler.h"
#include "engine/SlotTestRig.h"
#include "instruments/NoteRepeatEvent.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
// A constant level makes peaks add up plainly: pads at 0.5 and 0.25 sounding together give 0.75.
hxv::PadSampleData constantSample (float value, int frames)
{
    auto buffer = std::make_shared<juce::AudioBuffer<float>> (1, frames);
    juce::FloatVectorOperations::fill (buffer->getWritePointer (0), value, frames);
    return buffer;
}

// Rendering moves the voices on, so two calls in a row hear different stretches of the sample. The
// buffer starts silent and only the left channel is measured.
float renderPeak (hxv::MpcPadSampler& sampler, int frames = 512)
{
    juce::AudioBuffer<float> out (2, frames);
    out.clear();
    sampler.renderBlock (out, 0, frames);
    return out.getMagnitude (0, 0, frames);
}
} // namespace

TEST (MpcPadSampler, PlaysAPadSampleAndAppliesChokeRules)
{
    hxv::MpcPadSampler sampler;
    sampler.setSampleRate (44100.0);
    EXPECT_FALSE (sampler.triggerPad (0, 1.0f, 0.0f, -1.0f, -1.0f)) << "no sample yet";
    // Pads run from 0 to 15, so 16 is refused, as is a null sample; the return value tells the
    // caller that nothing was set.
    EXPECT_FALSE (sampler.setPadSample (16, constantSample (0.5f, 4410), 0, 0, "x", 60));
    EXPECT_FALSE (sampler.setPadSample (0, nullptr, 0, 0, "x", 60));

    ASSERT_TRUE (sampler.setPadSample (0, constantSample (0.5f, 44100), 0, 0, "Kick", 200));
    ASSERT_TRUE (sampler.setPadSample (1, constantSample (0.25f, 44100), 0, 0, "Snare", 62));
    EXPECT_EQ (sampler.getPadSettings (0).rootNote, 36) << "a root note above 127 keeps the pad's";
    EXPECT_EQ (sampler.getPadSettings (1).rootNote, 62);
    // A pad number out of range gives settings with pad 0's default note, so callers need no
    // bounds check to read them.
    EXPECT_EQ (sampler.getPadSettings (99).midiNote, hxv::MpcPadSampler::defaultPadSettings (0).midiNote);
    EXPECT_TRUE (sampler.hasAnySample());
    EXPECT_EQ (sampler.findPadByNote (37), 1);
    EXPECT_EQ (sampler.findPadByNote (5), -1);

    ASSERT_TRUE (sampler.triggerPad (0, 1.0f, 0.0f, -1.0f, -1.0f));
    // These 256 samples, about 5.8 ms, are thrown away so that the level is read after the start
    // of the voice has settled.
    renderPeak (sampler, 256);
    EXPECT_NEAR (renderPeak (sampler), 0.5f, 1.0e-3f);
    EXPECT_TRUE (sampler.hadPadVoicesInLastBlock());

    sampler.stopAllVoices();
    // The peak is exactly 0 in the very next block, so stopping all voices leaves no release tail.
    EXPECT_EQ (renderPeak (sampler), 0.0f);
    EXPECT_FALSE (sampler.hadPadVoicesInLastBlock());
}

TEST (MpcPadSampler, MuteGroupsMonoPadsAndTargetsCutEachOther)
{
    struct Case
    {
        const char* what;
        int group0, group1, poly0, target1;
        std::vector<int> hits;
        float peak;
    };
    // Group 0 means no group and target -1 means no target. A poly pad hit twice gives 0.5 + 0.5 =
    // 1.0, while a mono pad keeps one voice at 0.5.
    const Case cases[] = { { "no rules: both sound", 0, 0, 0, -1, { 0, 1 }, 0.75f },
                           { "same mute group: the second cuts the first", 3, 3, 0, -1, { 0, 1 }, 0.25f },
                           { "poly pad stacks", 0, 0, 0, -1, { 0, 0 }, 1.0f },
                           { "mono pad cuts itself", 0, 0, 1, -1, { 0, 0 }, 0.5f },
                           { "mute target", 0, 0, 0, 0, { 0, 1 }, 0.25f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        hxv::MpcPadSampler sampler;
        sampler.setSampleRate (44100.0);
        sampler.setPadSample (0, constantSample (0.5f, 44100), 0, 0, "Open", 60);
        sampler.setPadSample (1, constantSample (0.25f, 44100), 0, 0, "Closed", 60);
        auto pad0 = sampler.getPadSettings (0);
        auto pad1 = sampler.getPadSettings (1);
        pad0.muteGroup = c.group0;
        pad0.polyphonyMode = c.poly0;
        pad1.muteGroup = c.group1;
        pad1.muteTargets[0] = c.target1;
        sampler.setPadSettings (0, pad0);
        sampler.setPadSettings (1, pad1);

        // The hits follow each other with no rendering between them, so the order in the list
        // alone decides which voice is cut.
        for (const auto pad : c.hits)
            sampler.triggerPad (pad, 1.0f, 0.0f, -1.0f, -1.0f);

        // A cut voice may fade briefly; after these 256 samples only the surviving voices are left
        // in the measured peak.
        renderPeak (sampler, 256);
        EXPECT_NEAR (renderPeak (sampler), c.peak, 1.0e-3f);
    }

    hxv::MpcPadSampler sampler;
    sampler.setPadSample (0, constantSample (0.5f, 4410), 0, 0, "Muted", 60);
    auto muted = sampler.getPadSettings (0);
    // Muting blocks both ways in, by pad and by note. Note 36 is pad 0's, so the same trigger
    // works once the pad is unmuted.
    muted.padMuted = true;
    sampler.setPadSettings (0, muted);
    EXPECT_FALSE (sampler.triggerPad (0, 1.0f, 0.0f, -1.0f, -1.0f));
    EXPECT_FALSE (sampler.triggerNote (36, 1.0f, 0.0f, -1.0f, -1.0f));
    sampler.unmutePad (0);
    EXPECT_TRUE (sampler.triggerNote (36, 1.0f, 0.0f, -1.0f, -1.0f));
}

TEST (MpcPadSampler, APadThatStartsNoVoiceChokesNothing)
{
    hxv::MpcPadSampler sampler;
    sampler.setSampleRate (44100.0);
    sampler.setPadSample (0, constantSample (0.5f, 44100), 0, 0, "Open", 60);
    sampler.setPadSample (1, constantSample (0.25f, 44100), 0, 0, "Empty range", 60);
    auto pad0 = sampler.getPadSettings (0);
    auto pad1 = sampler.getPadSettings (1);
    // Pad 1 could silence pad 0 in two ways, through the shared group and through its mute target,
    // so both have to wait until a voice really starts.
    pad0.muteGroup = pad1.muteGroup = 2;
    pad1.muteTargets[0] = 0;
    // Start and end at the same point leave nothing to play, so the trigger fails although the pad
    // has a sample.
    pad1.sampleStartFrac = pad1.sampleEndFrac = 0.5f;
    sampler.setPadSettings (0, pad0);
    sampler.setPadSettings (1, pad1);

    ASSERT_TRUE (sampler.triggerPad (0, 1.0f, 0.0f, -1.0f, -1.0f));
    EXPECT_FALSE (sampler.triggerPad (1, 1.0f, 0.0f, -1.0f, -1.0f));
    renderPeak (sampler, 256);
    EXPECT_NEAR (renderPeak (sampler), 0.5f, 1.0e-3f) << "the open pad keeps sounding";
}

TEST (MpcPadSampler, LoadsPadSampleFilesWithinTheirLimit)
{
    testsupport::TempFolder temp;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto wav = slottest::writeSineWav (temp.getChildFile ("hit.wav"), 100.0, 2.0, 44100.0);

    // The limit is in seconds: of a 2 s file at 44100 Hz only the first 0.5 s, 22050 samples, is
    // kept. A longer file is cut, not refused.
    const auto sample = hxv::loadPadSampleFile (wav, formats, 0.5);
    ASSERT_NE (sample, nullptr);
    EXPECT_EQ (sample->getNumSamples(), 22050);
    // A missing file and a folder both give null, so the result has to be checked before use.
    EXPECT_EQ (hxv::loadPadSampleFile (temp.getChildFile ("none.wav"), formats, 10.0), nullptr);
    EXPECT_EQ (hxv::loadPadSampleFile (temp.getFolder(), formats, 10.0), nullptr);

    hxv::MpcPadSampler sampler;
    EXPECT_FALSE (sampler.loadXpmKit (temp.getChildFile ("kit.xpm"), {}, formats).success);
}

TEST (MpcPadSampler, PadTrackSlotRendersNoteRepeatHitsAtTheirOffsets)
{
    slottest::SlotRig rig (2, "Pads");
    hxv::MpcPadSampler sampler;
    sampler.setSampleRate (slottest::rate);
    sampler.setPadSample (3, constantSample (0.5f, 48000), 0, 0, "Hit", 60);
    rig.slot->bindPadSampler (&sampler);
    rig.slot->setPadMode (true);

    hxv::NoteRepeatEvent hit;
    hit.sampleOffset = 200;
    hit.samplerPad = 3;
    hit.velocity = 1.0f;
    // The slot was made for track 2 and plays only events carrying that index. The copy for track
    // 5 comes earlier, at sample 10, so playing it by mistake would break the silence before 200.
    hit.trackIndex = 2;
    hxv::NoteRepeatEvent otherTrack = hit;
    otherTrack.trackIndex = 5;
    otherTrack.sampleOffset = 10;
    const hxv::NoteRepeatEvent events[] = { otherTrack, hit };

    juce::AudioBuffer<float> out (2, 512);
    out.clear();
    rig.slot->renderBlock (out, 0, 512, events, 2, nullptr, nullptr, false);
    EXPECT_EQ (out.getMagnitude (0, 0, 200), 0.0f) << "nothing before the hit; the other track's event is ignored";
    // Measuring starts 100 samples after the hit, past its onset, and 0.3 leaves room for the
    // pad's gain below the sample's 0.5.
    EXPECT_GT (out.getMagnitude (0, 300, 212), 0.3f);

    rig.slot->allNotesOff (false);
    out.clear();
    // No events are passed this time, so sound here could only come from the voice started in the
    // block before.
    rig.slot->renderBlock (out, 0, 512, nullptr, 0, nullptr, nullptr, false);
    EXPECT_EQ (out.getMagnitude (0, 0, 512), 0.0f) << "all notes off stops the pad voices";
}

TEST (MpcPadSampler, WhetherAnyPadHasASampleFollowsEveryChangeOfThePads)
{
    hxv::MpcPadSampler sampler, loaded, empty;
    ASSERT_TRUE (loaded.setPadSample (9, constantSample (0.5f, 100), 0, 0, "x", 60));

    struct Step
    {
        const char* what;
        std::function<void()> change;
        bool expected;
    };

    // The steps share one sampler and run in order, each starting from the state the last one
    // left. Steps that should change nothing follow one that ended in true, so a wrongly cleared
    // state would show.
    const std::vector<Step> steps {
        { "a sample on a pad", [&] { sampler.setPadSample (3, constantSample (0.5f, 100), 0, 0, "x", 60); }, true },
        { "all pads reset", [&] { sampler.resetAllPads(); }, false },
        { "slices from pad 4", [&] { sampler.assignSlicesToPads (constantSample (0.5f, 400), { { 0, 200 }, { 200, 400 } }, { 4 }); }, true },
        { "a fresh chop of nothing usable keeps the pads", [&] { sampler.assignSlicesToPads (constantSample (0.5f, 400), {}, {}); }, true },
        { "an empty kit copied in", [&] { sampler.copyPadsFrom (empty); }, false },
        { "a loaded kit copied in", [&] { sampler.copyPadsFrom (loaded); }, true },
        { "a missing drum program changes nothing", [&] { juce::AudioFormatManager formats; sampler.loadXpmKit (juce::File ("/nonexistent/kit.xpm"), {}, formats); }, true },
    };

    EXPECT_FALSE (sampler.hasAnySample());

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        step.change();
        EXPECT_EQ (sampler.hasAnySample(), step.expected);
    }
}
