/*
 * Exercises the built-in synth behind a slot: macros, parameter edits kept as JSON text, drum
 * voices and the scope. Edits made before a synth exists are written into the deep-parameter text,
 * and a loaded preset lets parameters be read back as numbers. Loading the same preset again keeps
 * the edits, while loading another one drops them. The last test works on BuiltInSynth and its
 * helper functions without a slot.
 */
#include "engine/SlotTestRig.h"

#include <gtest/gtest.h>

#include <cmath>

using slottest::SlotRig;

TEST (TrackInstrumentSlotSynth, MacrosClampAndSurviveReloadingTheSamePreset)
{
    SlotRig rig;
    auto& slot = *rig.slot;

    struct Case { int index; float value; bool accepted; float stored; };
    // Index 8 is refused, so its stored value is not looked up below. NaN is accepted but stored
    // as 0.5, and the other values are held to 0 to 1.
    const Case cases[] = { { 8, 0.3f, false, 0.0f }, { 0, std::nanf (""), true, 0.5f }, { 1, 1.7f, true, 1.0f },
                           { 2, -3.0f, true, 0.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.index);
        EXPECT_EQ (slot.setMacro (c.index, c.value), c.accepted);

        if (c.accepted)
        {
            EXPECT_EQ (slot.getMacros()[(size_t) c.index], c.stored);
        }
    }

    ASSERT_TRUE (slot.loadBuiltInSynthPreset ("analog:moog_sub_bass"));
    EXPECT_EQ (slot.getMacros()[0], 0.35f) << "a new preset brings its macro defaults";
    EXPECT_EQ (slot.getDisplayName(), "Moog Sub Bass");
    EXPECT_TRUE (slot.hasBuiltInSynth());

    slot.setMacro (0, 0.9f);
    ASSERT_TRUE (slot.setSynthDeepParamsJson (R"({"params":{"filterCutoffHz":800}})"));
    // Spaces and case in the id are ignored, so this counts as the preset already loaded, and the
    // macro 0.9 and the cutoff 800 are kept.
    ASSERT_TRUE (slot.loadBuiltInSynthPreset (" ANALOG:moog_sub_bass "));
    EXPECT_EQ (slot.getMacros()[0], 0.9f);
    EXPECT_FLOAT_EQ (slot.getSynthParameter (11), 800.0f);

    ASSERT_TRUE (slot.loadBuiltInSynthPreset ("studio:808_sub_glide"));
    EXPECT_EQ (slot.getMacros()[0], 0.34f);
    EXPECT_EQ (slot.getSynthParameter (11), 360.0f) << "overrides cleared on a change of preset: the preset's own cutoff";

    slot.setMacro (3, 0.99f);
    slot.resetMacrosToPreset();
    EXPECT_EQ (slot.getMacros()[3], 0.05f);
}

TEST (TrackInstrumentSlotSynth, EditsBeforeTheSynthIsCreatedGoIntoTheDeepParamsText)
{
    SlotRig rig;
    auto& slot = *rig.slot;

    slot.setSynthParameter (11, 800.0f);
    // Parameter 53 leaves no entry in the text, so params holds the cutoff alone.
    slot.setSynthParameter (53, 1.0f);
    auto parsed = juce::JSON::parse (slot.getSynthDeepParamsJson());
    EXPECT_EQ ((double) parsed["params"]["filterCutoffHz"], 800.0);
    EXPECT_EQ (parsed["params"].getDynamicObject()->getProperties().size(), 1);

    hxv::DrumVoiceSettings kick;
    kick.tuneSemi = 2.0f;
    slot.setDrumVoiceSettings (0, kick);
    parsed = juce::JSON::parse (slot.getSynthDeepParamsJson());
    EXPECT_EQ (parsed["drums"]["kick"].getDynamicObject()->getProperties().size(), 1);
    EXPECT_EQ ((double) parsed["drums"]["kick"]["tuneSemi"], 2.0);

    // Default settings remove the kick entry just written, and an empty drums object stays behind.
    slot.setDrumVoiceSettings (0, {});
    parsed = juce::JSON::parse (slot.getSynthDeepParamsJson());
    EXPECT_TRUE (parsed["drums"].isObject());
    EXPECT_EQ (parsed["drums"].getDynamicObject()->getProperties().size(), 0);
    EXPECT_EQ (slot.getDrumVoiceSettings (0).pan, 2.0f);

    EXPECT_FALSE (slot.setSynthDeepParamsJson ("   "));
    EXPECT_EQ (slot.getSynthDeepParamsJson(), "");

    slot.setSynthDeepParamsJson ("{not json");
    slot.setSynthParameter (0, 2.0f);
    parsed = juce::JSON::parse (slot.getSynthDeepParamsJson());
    EXPECT_EQ ((double) parsed["params"]["osc1Wave"], 2.0) << "bad text is replaced by a new object";

    // Valid JSON of the wrong shape, once at the top and once under both keys: an edit has to put
    // an object in place of the array.
    for (const auto* notAnObject : { "[1,2]", R"({"params":[3],"drums":[4]})" })
    {
        SCOPED_TRACE (notAnObject);
        slot.setSynthDeepParamsJson (notAnObject);
        slot.setSynthParameter (11, 900.0f);
        hxv::DrumVoiceSettings snare;
        snare.levelDb = -3.0f;
        slot.setDrumVoiceSettings (1, snare);
        parsed = juce::JSON::parse (slot.getSynthDeepParamsJson());
        EXPECT_EQ ((double) parsed["params"]["filterCutoffHz"], 900.0) << "an array is no object to add to";
        EXPECT_EQ ((double) parsed["drums"]["snare"]["levelDb"], -3.0);
    }
}

TEST (TrackInstrumentSlotSynth, ScopeSamplesOnlyFromAnActiveSynth)
{
    SlotRig rig;
    auto& slot = *rig.slot;
    // The 7.0 is a marker: zeros afterwards prove that the call cleared the buffer even though it
    // returned false.
    std::vector<float> scope (1000, 7.0f);

    EXPECT_FALSE (slot.getSynthScopeSamples (scope.data(), 1000));
    EXPECT_EQ (*std::max_element (scope.begin(), scope.end()), 0.0f);
    EXPECT_FALSE (slot.getSynthScopeSamples (nullptr, 10));

    ASSERT_TRUE (slot.loadBuiltInSynthPreset ("studio:gm_808_drum_kit"));
    rig.render (1024);
    std::fill (scope.begin(), scope.end(), 7.0f);
    EXPECT_TRUE (slot.getSynthScopeSamples (scope.data(), 1000));
    // Of the 1000 samples asked for, 512 come from the synth and the remaining 488 are filled with
    // zeros.
    EXPECT_EQ (std::count (scope.begin() + 512, scope.end(), 0.0f), 488);

    slot.useDefaultSine();
    EXPECT_FALSE (slot.getSynthScopeSamples (scope.data(), 1000));
}

TEST (TrackInstrumentSlotSynth, BuiltInSynthClampsAndStoresDrumVoices)
{
    hxv::BuiltInSynth synth;
    // Parameters 0 and 8 come out as whole numbers, so 2.6 becomes 3 and 0.4 becomes 0. The cutoff
    // is raised from 5 to its lower limit of 20.
    EXPECT_EQ (hxv::clampSynthParamValue (0, 2.6f), 3.0f);
    EXPECT_EQ (hxv::clampSynthParamValue (8, 0.4f), 0.0f);
    EXPECT_EQ (hxv::clampSynthParamValue (11, 5.0f), 20.0f);
    EXPECT_EQ (hxv::clampSynthParamValue (12, std::nanf ("")), 0.0f);
    EXPECT_EQ (hxv::clampSynthParamValue (60, 1.0f), 0.0f);

    hxv::DrumVoiceSettings wild;
    wild.model = 9;
    wild.tuneSemi = 99.0f;
    wild.snapAmt = std::nanf ("");
    wild.pan = 1.2f;
    // Fields are corrected one by one and the call is not refused: model 9 becomes 2, 99 semitones
    // become 24, pan 1.2 becomes 1 and NaN turns into -1.
    synth.setDrumVoiceSettings (1, wild);
    const auto stored = synth.getDrumVoiceSettings (1);
    EXPECT_EQ (stored.model, 2);
    EXPECT_EQ (stored.tuneSemi, 24.0f);
    EXPECT_EQ (stored.snapAmt, -1.0f);
    EXPECT_EQ (stored.pan, 1.0f);

    const auto json = synth.getDeepParamsJson();
    hxv::BuiltInSynth copy;
    ASSERT_TRUE (copy.applyDeepParamsJson (json));
    EXPECT_EQ (copy.getDrumVoiceSettings (1).tuneSemi, 24.0f);
    EXPECT_EQ (hxv::findBuiltInSynthPresetIndex (" Studio:Airy_Flute_Washint "), 23);
    // Checks the form of the id alone: a known prefix with at least one character after it.
    // Whether such a preset exists shows when it is loaded.
    EXPECT_TRUE (hxv::isBuiltInSynthPresetId ("analog:x"));
    EXPECT_FALSE (hxv::isBuiltInSynthPresetId ("analog:"));
}
