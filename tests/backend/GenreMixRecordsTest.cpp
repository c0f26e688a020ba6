/*
 * Checks the JSON that three request records write: the order of keys, which keys are left out,
 * and the values. The records are set up by lambdas in case tables or changed in place, then
 * written out and mostly compared as whole text, so that an extra, missing or moved key fails the
 * test. Nothing is read back into a record here.
 */
#include "backend/GenreMix.h"
#include "backend/ScorePlanRequest.h"
#include "backend/VocalPocket.h"
#include "backend/RecordTestUtils.h"

#include <gtest/gtest.h>

#include <functional>

// schema_version and base_genre are written even when the genre is empty; the other keys depend on
// what was set.
TEST (GenreMixTest, WritesOnlyWhatIsSet)
{
    struct Case
    {
        const char* name;
        std::function<void (GenreMix&)> setup;
        juce::String expected;
    };

    // The slots are assigned in reverse to show that the writer fixes the order, not the setup. A
    // repeated blend id keeps its first place but takes the last weight: trap is given 0.7, then
    // 0.6, and comes out first with 0.6. An empty list leaves blend_weights out, yet a list with
    // nothing but empty ids still writes {}.
    const Case cases[] = {
        { "base genre only", [] (auto& m) { m.baseGenre = "trap"; }, "{\"schema_version\": 1, \"base_genre\": \"trap\"}" },
        { "empty base genre", [] (auto&) {}, "{\"schema_version\": 1, \"base_genre\": \"\"}" },
        { "only the lead slot", [] (auto& m) { m.slots.lead = "jazz"; },
          "{\"schema_version\": 1, \"base_genre\": \"\", \"slots\": {\"lead\": \"jazz\"}}" },
        { "all slots in order",
          [] (auto& m)
          {
              m.slots.mixTargets = "f";
              m.slots.form = "e";
              m.slots.lead = "d";
              m.slots.bass = "c";
              m.slots.harmony = "b";
              m.slots.rhythm = "a";
          },
          "{\"schema_version\": 1, \"base_genre\": \"\", \"slots\": {\"rhythm\": \"a\", \"harmony\": \"b\", \"bass\": \"c\", "
          "\"lead\": \"d\", \"form\": \"e\", \"mix_targets\": \"f\"}}" },
        { "blend weights skip empty ids; a repeat replaces",
          [] (auto& m) { m.blendWeights = { { "trap", 0.7 }, { "", 0.2 }, { "lofi", 0.3 }, { "trap", 0.6 } }; },
          "{\"schema_version\": 1, \"base_genre\": \"\", \"blend_weights\": {\"trap\": 0.6, \"lofi\": 0.3}}" },
        { "blend weights all empty ids", [] (auto& m) { m.blendWeights = { { "", 1.0 } }; },
          "{\"schema_version\": 1, \"base_genre\": \"\", \"blend_weights\": {}}" },
        { "names", [] (auto& m) { m.displayName = "Trap x Lofi"; m.mixId = "mix_1"; },
          "{\"schema_version\": 1, \"base_genre\": \"\", \"display_name\": \"Trap x Lofi\", \"mix_id\": \"mix_1\"}" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        GenreMix mix;
        c.setup (mix);
        EXPECT_EQ (util::toJson (writeGenreMix (mix)), c.expected);
    }
}

TEST (VocalPocketTest, WritesEveryValueAsStored)
{
    VocalPocket pocket;
    EXPECT_EQ (util::toJson (pocket.toVar()),
               "{\"enabled\": true, \"carve_lead_in_vocal_bars\": true, \"lead_velocity_scale\": 0.55, \"mid_density_cap\": 0.45, "
               "\"call_response_in_gaps\": true, \"vocal_register_midi\": [55, 79], \"target_headroom_db\": -6.0}");

    pocket.keyHint = "F# minor";
    // This must come out unchanged, since writing doesn't pull the value into a range.
    pocket.leadVelocityScale = 3.0;
    // key_hint was missing from the text above because it was empty; once set, it goes between the
    // register and the headroom.
    EXPECT_EQ (recordtest::keysOf (pocket.toVar()).joinIntoString (","),
               "enabled,carve_lead_in_vocal_bars,lead_velocity_scale,mid_density_cap,call_response_in_gaps,"
               "vocal_register_midi,key_hint,target_headroom_db");
    EXPECT_EQ (recordtest::jsonOf (pocket.toVar(), "lead_velocity_scale"), "3.0");
}

TEST (ScorePlanRequestTest, WritesOptionalKeysByTheirRules)
{
    struct Case
    {
        const char* name;
        std::function<void (ScorePlanRequest&)> setup;
        juce::String expected;
    };

    // The time signature needs both numbers above zero: 0/4 and 4/-4 leave it out, while the
    // defaults give [4, 4]. A bpm of zero is left out too. The plan must be an object, so the text
    // "{}" isn't sent.
    const Case cases[] = {
        { "zero bpm, 0/4 and no plan", [] (auto& r) { r.timeSignatureNumerator = 0; },
          "{\"schema_version\": 1, \"vocal_pocket\": true}" },
        { "defaults", [] (auto&) {}, "{\"schema_version\": 1, \"time_signature\": [4, 4], \"vocal_pocket\": true}" },
        { "everything set",
          [] (auto& r)
          {
              r.wavPath = "/take.wav";
              r.genreId = "rnb";
              r.bpm = 92.5;
              r.timeSignatureNumerator = 3;
              r.totalBars = 32;
              r.scorePlan = recordtest::object ({ { "sections", juce::Array<juce::var>() } });
              r.dawState = juce::Array<juce::var> { 1 };
              r.vocalPocketWanted = false;
          },
          "{\"schema_version\": 1, \"wav_path\": \"/take.wav\", \"genre_id\": \"rnb\", \"bpm\": 92.5, \"time_signature\": [3, 4], "
          "\"total_bars\": 32, \"score_plan\": {\"sections\": []}, \"daw_state\": [1], \"vocal_pocket\": false}" },
        { "plan that is text is left out", [] (auto& r) { r.scorePlan = "{}"; r.timeSignatureDenominator = -4; },
          "{\"schema_version\": 1, \"vocal_pocket\": true}" },
        { "pocket settings sent",
          [] (auto& r)
          {
              // With this set, vocal_pocket carries the settings object in place of the plain true
              // or false taken from vocalPocketWanted.
              r.sendPocketSettings = true;
              r.timeSignatureNumerator = 0;
              r.vocalPocket.enabled = false;
          },
          "{\"schema_version\": 1, \"vocal_pocket\": {\"enabled\": false, \"carve_lead_in_vocal_bars\": true, "
          "\"lead_velocity_scale\": 0.55, \"mid_density_cap\": 0.45, \"call_response_in_gaps\": true, "
          "\"vocal_register_midi\": [55, 79], \"target_headroom_db\": -6.0}}" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScorePlanRequest request;
        c.setup (request);
        EXPECT_EQ (util::toJson (request.toVar()), c.expected);
    }
}
