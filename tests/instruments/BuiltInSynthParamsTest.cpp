/*
 * Checks how the synth takes in settings by parameter index, name, macro, drum voice and JSON
 * text, and what it reports back. Names are parsed to indices, the setters fit values to a stored
 * range, and the getters are compared with the fitted value, not the one sent. Overrides, macros
 * and drum voices live in the synth object, so a test that reuses one object depends on the order
 * of its calls. No audio is rendered: the checks stop at stored values, preset records and the
 * JSON round trip.
 */
#include "instruments/BuiltInSynth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST (BuiltInSynthParams, KeysAndOlderNamesParseTrimmedAndIgnoringCase)
{
    struct Case
    {
        const char* name;
        bool found;
        int index;
    };
    // The whole trimmed name has to match, so "filterCutoff" fails although "filterCutoffHz"
    // begins with it. "filtertype" is an older name that leads to the same index as "filterMode".
    const Case cases[] = {
        { " FilterCutoffHz ", true, 11 }, { "filtercutoffhz", true, 11 }, { "FILTERCUTOFFHZ\t", true, 11 },
        { "filtertype", true, 10 },       { "formantq1", true, 50 },      { "formantBreathMix", true, 52 },
        { "osc1Wave", true, 0 },          { "WgBridgeBuzz", true, 47 },   { "", false, -1 },
        { "   ", false, -1 },             { "filterCutoff", false, -1 },  { "params", false, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto [found, index] = hxv::parseSynthParamId (c.name);
        EXPECT_EQ (found, c.found);
        // The index is compared only for names that parse; the -1 in the failing rows is not
        // checked.
        if (c.found)
        {
            EXPECT_EQ (index, c.index);
        }
    }

    // Each current name must lead back to its own index. Two parameters sharing a name, or an
    // older name hiding a current one, would return the wrong index here.
    for (int i = 0; i < hxv::builtInSynthParamCount; ++i)
        EXPECT_EQ (hxv::parseSynthParamId (hxv::deepParamName (i)).second, i) << hxv::deepParamName (i);

    EXPECT_EQ (hxv::deepParamName (53), "");
    EXPECT_EQ (hxv::drumVoiceName (3), "hat");
    EXPECT_EQ (hxv::drumVoiceName (6), "");
}

TEST (BuiltInSynthParams, OverridesAreClampedByTheirStoredRange)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        int index;
        float value, stored;
    };
    // Stepped parameters are rounded as well as limited: 2.6 becomes 3 for parameter 10, and the
    // switch at 8 turns on from 0.5. A NaN is replaced by a finite figure, 20 for parameter 11 and
    // 0 for parameter 52.
    const Case cases[] = {
        { 10, 2.6f, 3.0f }, { 8, 0.49f, 0.0f }, { 8, 0.5f, 1.0f },  { 11, nan, 20.0f },  { 0, -7.0f, 0.0f },
        { 3, 1.4f, 1.0f },  { 12, 2.0f, 0.95f }, { 13, 0.0f, 1.0f }, { 14, -9000.0f, -8000.0f },
        { 50, 20.0f, 14.0f }, { 52, nan, 0.0f }, { 9, 1.0e9f, 1000.0f },
    };

    hxv::BuiltInSynth synth;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.index);
        synth.setParamOverride (c.index, c.value);
        const auto [set, value] = synth.getParamOverride (c.index);
        EXPECT_TRUE (set);
        EXPECT_FLOAT_EQ (value, c.stored);
        EXPECT_FLOAT_EQ (synth.getParamValue (c.index), c.stored);
    }

    // Read after the loop has written its overrides, so the comparisons below see only the ignored
    // write and then the clear.
    const auto generation = synth.getParamVersion();
    synth.setParamOverride (53, 1.0f);
    EXPECT_EQ (synth.getParamVersion(), generation) << "an index above 52 changes nothing";
    EXPECT_EQ (synth.getParamValue (53), 0.0f);

    synth.clearParamOverrides();
    EXPECT_EQ (synth.getOverrideMask(), 0u);
    // Clearing counts as a change too. The version only has to rise; by how much is left open.
    EXPECT_GT (synth.getParamVersion(), generation);
    EXPECT_FALSE (synth.getParamOverride (11).first);
}

TEST (BuiltInSynthParams, PresetValuesAnswerWithoutOverrides)
{
    hxv::BuiltInSynth synth;
    // Rows whose preset makes parameter 8 read 1; the other rows must read 0. A preset added or
    // moved in the table shifts these numbers.
    const int monoRows[] = { 0, 1, 4, 5, 8, 12, 23 };

    for (int row = 0; row < hxv::builtInSynthPresetCount; ++row)
    {
        SCOPED_TRACE (row);
        ASSERT_TRUE (synth.loadPreset (hxv::getBuiltInSynthPresetRecord (row).id, false));
        const auto mono = std::find (std::begin (monoRows), std::end (monoRows), row) != std::end (monoRows);
        EXPECT_EQ (synth.getParamValue (8), mono ? 1.0f : 0.0f);
        EXPECT_EQ (synth.getParamValue (10), 0.0f);
    }

    ASSERT_TRUE (synth.loadPreset ("studio:upright_acoustic_bass", false));
    EXPECT_FLOAT_EQ (synth.getParamValue (43), 2.2f); // wgT60Sec
    EXPECT_FLOAT_EQ (synth.getParamValue (32), 1.0f) << "a group the model does not read holds the common value";
    ASSERT_TRUE (synth.loadPreset ("analog:talkbox_lead", false));
    EXPECT_FLOAT_EQ (synth.getParamValue (0), 3.0f);
    EXPECT_FLOAT_EQ (synth.getParamValue (2), 0.36f);
    // A failed load must leave the earlier preset in place, as the next line confirms.
    EXPECT_FALSE (synth.loadPreset ("analog:nothing", false));
    EXPECT_EQ (synth.getCurrentPresetInfo().id, "analog:talkbox_lead");
}

TEST (BuiltInSynthParams, PresetIdsAndTheirInfo)
{
    // A prefix alone is not an id: at least one character has to follow it. Case and outer spaces
    // are ignored.
    EXPECT_FALSE (hxv::isBuiltInSynthPresetId ("analog:"));
    EXPECT_TRUE (hxv::isBuiltInSynthPresetId ("analog:x"));
    EXPECT_TRUE (hxv::isBuiltInSynthPresetId (" Studio:x "));
    EXPECT_FALSE (hxv::isAnalogSynthPresetId ("studio:rhodes_mk1"));
    EXPECT_EQ (hxv::findBuiltInSynthPresetIndex ("  STUDIO:RHODES_MK1 "), 9);
    EXPECT_EQ (hxv::findBuiltInSynthPresetIndex (""), -1);
    EXPECT_EQ (hxv::presetModelOf ("studio:gm_acoustic_drum_kit"), 3);
    // Unknown ids and model numbers fall back to a default instead of failing: model 0 here,
    // macros at 0.5, and the name "Analog" for model 9.
    EXPECT_EQ (hxv::presetModelOf ("nothing"), 0);
    EXPECT_EQ (hxv::getPresetMacroDefaults ("nothing")[3], 0.5f);
    EXPECT_EQ (hxv::getPresetMacroDefaults ("analog:moog_sub_bass")[0], 0.35f);
    EXPECT_EQ (hxv::synthModelName (4), "Ensemble");
    EXPECT_EQ (hxv::synthModelName (9), "Analog");

    const auto all = hxv::getAllSynthPresets();
    // Stops the test on a wrong count, before entries 19 and 23 are read.
    ASSERT_EQ (all.size(), 24);
    EXPECT_EQ (hxv::getAnalogSynthPresets().size(), 8);
    EXPECT_EQ (hxv::getStudioSynthPresets().getFirst().id, "studio:808_sub_glide");
    EXPECT_EQ (all[23].name, "Airy Flute / Washint");
    EXPECT_EQ (all[19].category, "Drums");
    EXPECT_EQ (hxv::getBuiltInSynthPresetRecord (19).acousticKit, 1);
    EXPECT_EQ (hxv::getBuiltInSynthPresetRecord (18).acousticKit, 0);
}

TEST (BuiltInSynthParams, MacrosAndDrumVoicesAreStoredClamped)
{
    hxv::BuiltInSynth synth;
    EXPECT_FALSE (synth.setMacro (8, 0.3f));
    // A NaN is accepted but stored as 0.5, not as the preset's default, which the reset below
    // shows to be 0.25.
    EXPECT_TRUE (synth.setMacro (2, std::nanf ("")));
    EXPECT_EQ (synth.getMacros()[2], 0.5f);
    EXPECT_TRUE (synth.setMacro (2, 7.0f));
    EXPECT_EQ (synth.getMacros()[2], 1.0f);
    synth.resetMacrosToPresetDefaults();
    EXPECT_EQ (synth.getMacros()[2], 0.25f);

    hxv::DrumVoiceSettings wild;
    wild.model = 9;
    wild.tuneSemi = 99.0f;
    wild.decayScale = std::nanf ("");
    // Any negative amount should come back as exactly -1 rather than 0, because 0 is a setting of
    // its own that gets written to the JSON.
    wild.snapAmt = -0.5f;
    wild.pan = -3.0f;
    synth.setDrumVoiceSettings (1, wild);
    const auto stored = synth.getDrumVoiceSettings (1);
    EXPECT_EQ (stored.model, 2);
    EXPECT_EQ (stored.tuneSemi, 24.0f);
    EXPECT_EQ (stored.decayScale, 1.0f);
    EXPECT_EQ (stored.snapAmt, -1.0f);
    EXPECT_EQ (stored.pan, -1.0f);

    synth.setDrumVoiceSettings (1, {});
    EXPECT_EQ (synth.getDeepParamsJson(), "") << "back at the defaults, the voice is not written";
    // There is no voice 7: the write is dropped and reading it gives neutral settings.
    synth.setDrumVoiceSettings (7, wild);
    EXPECT_TRUE (synth.getDrumVoiceSettings (7).isNeutral());
}

TEST (BuiltInSynthParams, DeepParamsJsonReadsParamsTopLevelKeysAndDrums)
{
    struct Case
    {
        const char* text;
        const char* key;  // parameter checked, or empty
        bool overridden;
        float value;
    };
    // A top-level key wins over the same key in "params", so glideMs ends at 80, not 30. A number
    // given as a string is skipped, a boolean counts as 1, and an unknown key does not stop the
    // others. An array, a missing closing brace or empty text sets nothing.
    const Case cases[] = {
        { R"({"params":{"glideMs":30},"glideMs":80})", "glideMs", true, 80.0f },
        { R"({"params":{"FilterType":2.4}})", "filterMode", true, 2.0f },
        { R"({"fmTremoloDepth":0.3,"params":{"filtercutoffhz":"900"}})", "filterCutoffHz", false, 0.0f },
        { R"({"params":{"monophonic":true}})", "monophonic", true, 1.0f },
        { R"({"params":{"osc1Mix":0.5},"unknownKey":3})", "osc1Mix", true, 0.5f },
        { R"([1,2,3])", "osc1Mix", false, 0.0f },
        { R"({"params":{"osc1Mix":0.5})", "osc1Mix", false, 0.0f },
        { "", "osc1Mix", false, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        hxv::BuiltInSynth synth;
        // Settings made before the JSON is applied, so that the neutral kick below proves the
        // clearing, even for text that cannot be read.
        synth.setParamOverride (1, 1.2f);
        hxv::DrumVoiceSettings kick;
        kick.levelDb = 3.0f;
        synth.setDrumVoiceSettings (0, kick);

        synth.applyDeepParamsJson (c.text);
        EXPECT_TRUE (synth.getDrumVoiceSettings (0).isNeutral()) << "earlier settings are always cleared";
        const auto [found, index] = hxv::parseSynthParamId (c.key);
        ASSERT_TRUE (found);
        const auto [set, value] = synth.getParamOverride (index);
        EXPECT_EQ (set, c.overridden);
        if (c.overridden)
        {
            EXPECT_FLOAT_EQ (value, c.value);
        }
    }

    hxv::BuiltInSynth synth;
    // Voices that are not objects are skipped while the tom beside them is still read. The pan of
    // 1.7 leaves the hat neutral, unlike the setter, which limits a pan of -3 to -1.
    synth.applyDeepParamsJson (R"({"drums":{"hat":{"pan":1.7},"kick":5,"snare":"x","tom":{"model":1,"tuneSemi":-3}}})");
    EXPECT_TRUE (synth.getDrumVoiceSettings (3).isNeutral());
    EXPECT_TRUE (synth.getDrumVoiceSettings (0).isNeutral());
    EXPECT_EQ (synth.getDrumVoiceSettings (4).model, 1);
    EXPECT_EQ (synth.getDrumVoiceSettings (4).tuneSemi, -3.0f);

    // The text does not mention the tom, so its earlier settings must be gone and nothing is left
    // to write.
    synth.applyDeepParamsJson (R"({"drums":{"hat":{"pan":1.7}}})");
    EXPECT_EQ (synth.getDeepParamsJson(), "");
}

TEST (BuiltInSynthParams, DeepParamsJsonWritesOnlyWhatDiffersInOrder)
{
    hxv::BuiltInSynth synth;
    // Parameters and voices are set in reverse, 31 before 11 and cym before kick, so the order
    // checks below fail if the writer follows the order of the calls.
    synth.setParamOverride (31, 0.25f);
    synth.setParamOverride (11, 800.0f);
    hxv::DrumVoiceSettings cym;
    cym.snapAmt = 0.0f;
    cym.pan = 1.5f;
    synth.setDrumVoiceSettings (5, cym);
    hxv::DrumVoiceSettings kick;
    // Model 0 is a real choice and not the default, so it must be written; a test for non-zero
    // would lose it.
    kick.model = 0;
    kick.decayScale = 2.0f;
    synth.setDrumVoiceSettings (0, kick);

    const auto text = synth.getDeepParamsJson();
    EXPECT_FALSE (text.containsChar ('\n'));
    EXPECT_LT (text.indexOf ("\"params\""), text.indexOf ("\"drums\""));
    EXPECT_LT (text.indexOf ("filterCutoffHz"), text.indexOf ("chorusMix"));
    EXPECT_LT (text.indexOf ("\"kick\""), text.indexOf ("\"cym\""));

    const auto parsed = juce::JSON::parse (text);
    EXPECT_EQ (parsed["params"].getDynamicObject()->getProperties().size(), 2);
    EXPECT_EQ ((double) parsed["params"]["filterCutoffHz"], 800.0);
    auto* kickObject = parsed["drums"]["kick"].getDynamicObject();
    ASSERT_NE (kickObject, nullptr);
    EXPECT_EQ (kickObject->getProperties().size(), 2);
    EXPECT_EQ ((int) parsed["drums"]["kick"]["model"], 0);
    EXPECT_EQ (parsed["drums"]["cym"].getDynamicObject()->getProperties().size(), 2);
    EXPECT_EQ ((double) parsed["drums"]["cym"]["snapAmt"], 0.0);

    hxv::BuiltInSynth copy;
    // Reading the text into a fresh synth and writing it again must give the same string, so both
    // values and order survive.
    EXPECT_TRUE (copy.applyDeepParamsJson (text));
    EXPECT_EQ (copy.getDeepParamsJson(), text);
}
