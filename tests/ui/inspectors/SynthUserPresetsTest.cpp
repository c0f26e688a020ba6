/*
 * Exercises the store that keeps a user's synth presets in one JSON file. The first test follows
 * presets through save, replacement, reading and removal, and edits the file by hand in between to
 * see what reading does with bad values. The second starts from a file that cannot be parsed and
 * checks that saving refuses and leaves its text alone.
 */
#include "ui/inspectors/SynthUserPresets.h"

#include "support/TestSupport.h"
#include "util/Json.h"

#include <gtest/gtest.h>

namespace
{
// Macro 0 carries the tone and the rest sit at 0.5, so one value tells two presets of the same
// name apart.
UI::SynthUserPreset presetNamed (const juce::String& name, float tone)
{
    UI::SynthUserPreset preset;
    preset.name = name;
    preset.baseId = "analog:moog_sub_bass";
    preset.macros.fill (0.5f);
    preset.macros[0] = tone;
    return preset;
}
} // namespace

TEST (SynthUserPresets, SavesReplacesByNameAndReadsBackClamped)
{
    testsupport::TempFolder temp;
    // The deep folder does not exist yet, so the first save has to create it.
    UI::SynthUserPresets store (temp.getChildFile ("deep/synth_user_presets.json"));
    EXPECT_TRUE (store.load().isEmpty()) << "no file yet";

    auto first = presetNamed ("Warm", 0.2f);
    ASSERT_TRUE (store.save (first));
    EXPECT_TRUE (first.id.startsWith ("user_"));
    // Names match after trimming and without regard to case, so this save takes over the first
    // preset's id and the store ends with two presets, not three.
    auto again = presetNamed (" warm ", 0.9f);
    ASSERT_TRUE (store.save (again));
    EXPECT_EQ (again.id, first.id) << "same name and base: replaced";
    auto other = presetNamed ("Bright", 0.7f);
    ASSERT_TRUE (store.save (other));

    auto loaded = store.load();
    ASSERT_EQ (loaded.size(), 2);
    EXPECT_FLOAT_EQ (loaded[0].macros[0], 0.9f);
    EXPECT_EQ (loaded[1].name, "Bright");

    // Values out of range or of another synth are mended or skipped on reading.
    auto root = util::parseJsonFile (store.getFile());
    // The parsed objects are shared by reference, so setting a property here changes root itself.
    // On reading, 3.0 is clamped to 1 and -1.0 to 0.
    root["presets"][0].getDynamicObject()->setProperty ("macros", juce::Array<juce::var> { 3.0, -1.0 });
    root["presets"][1].getDynamicObject()->setProperty ("base_id", "vst3:foreign");
    ASSERT_TRUE (store.getFile().replaceWithText (util::toJson (root)));
    loaded = store.load();
    ASSERT_EQ (loaded.size(), 1);
    EXPECT_FLOAT_EQ (loaded[0].macros[0], 1.0f);
    EXPECT_FLOAT_EQ (loaded[0].macros[1], 0.0f);

    ASSERT_TRUE (store.remove (loaded[0].id));
    EXPECT_TRUE (store.load().isEmpty());
}

TEST (SynthUserPresets, ADamagedFileIsNeverOverwritten)
{
    testsupport::TempFolder temp;
    UI::SynthUserPresets store (temp.getChildFile ("synth_user_presets.json"));
    ASSERT_TRUE (store.getFile().replaceWithText ("{\"format\": \"synth_user_presets_v1\", \"presets\": [ {"));
    juce::String error;
    EXPECT_TRUE (store.load (&error).isEmpty());
    EXPECT_TRUE (error.isNotEmpty());

    auto preset = presetNamed ("Warm", 0.2f);
    EXPECT_FALSE (store.save (preset, &error));
    EXPECT_TRUE (error.startsWith ("Could not read synth_user_presets.json")) << error;
    // The cut-off ending is still there, so the failed save wrote nothing over it.
    EXPECT_TRUE (store.getFile().loadFileAsString().endsWith ("[ {"));

    // A separate file is used so that the refusal comes from the blank name and not from the
    // damaged file.
    auto nameless = presetNamed ("  ", 0.2f);
    EXPECT_FALSE (UI::SynthUserPresets (temp.getChildFile ("other.json")).save (nameless, &error));
}
