/*
 * Pins the JSON that the request types send to the backend: which keys are always there, which
 * appear only when set, and in what order. Most tests fill a request, call toJson() and compare
 * exact text; the large table parses the result again and compares key lists and single values.
 * The last test covers the random ids that tie a request to its answers. A changed order or number
 * format fails here even if the meaning is the same.
 */
#include "backend/AnalyzeRequest.h"
#include "backend/GenerationRequest.h"
#include "backend/RegenerationRequest.h"
#include "backend/RequestId.h"
#include "backend/TakeRequests.h"
#include "backend/RecordTestUtils.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>
#include <set>

using recordtest::jsonOf;
using recordtest::keysOf;

TEST (GenerationRequestTest, DefaultRequestWritesTheFixedKeysInOrder)
{
    GenerationRequest request;
    // The id is random, so it is spliced into the expected text; the rest of that text is what an
    // untouched request writes.
    assignNewUuidString (request.requestId);

    EXPECT_EQ (request.toJson(),
               "{\"request_id\": \"" + request.requestId + "\", \"schema_version\": 1, \"prompt\": \"\", \"genre\": \"\", "
               "\"bpm\": 0, \"bars\": 8, \"num_takes\": 1, \"key\": \"\", \"output_dir\": \"\", \"soundfont\": \"\", "
               "\"reference_url\": \"\", \"render_audio\": true, \"export_stems\": false, \"export_mpc\": false, "
               "\"verbose\": false, \"instruments\": []}");
}

TEST (GenerationRequestTest, OptionalKeysAndTheOptionsRule)
{
    // Each row changes a fresh request through setup, then lists the full key order and the values
    // worth checking. The map orders its keys by pointer, which is enough because it is only
    // iterated and not searched.
    struct Case
    {
        const char* name;
        std::function<void (GenerationRequest&)> setup;
        juce::StringArray keys;
        std::map<const char*, juce::String> values;   // key -> expected one-line JSON
    };

    const juce::StringArray head { "request_id", "schema_version", "prompt", "genre", "bpm", "bars" };
    const juce::StringArray tail { "render_audio", "export_stems", "export_mpc", "verbose", "instruments" };

    // Builds the expected key order from the fixed keys, with optional ones let in at three
    // places: after bars, after key and after reference_url. For example, a duration goes into the
    // first gap and options into the third.
    auto keys = [&] (juce::StringArray afterBars, juce::StringArray afterKey, juce::StringArray afterUrl)
    {
        juce::StringArray all (head);
        all.addArray (afterBars);
        all.addArray ({ "num_takes", "key" });
        all.addArray (afterKey);
        all.addArray ({ "output_dir", "soundfont", "reference_url" });
        all.addArray (afterUrl);
        all.addArray (tail);
        return all;
    };

    // Some optional values are written twice, at the top level and inside options. If options is
    // text, it is replaced by an object when there is such a value to carry, as in the genre mix
    // row, and left out otherwise. An array passes through when no such value is set. A genre mix
    // counts only if its text parses to a JSON object, so "[1, 2]" and "trap + lofi" leave no key.
    // Provider names are trimmed, and one of blanks alone is dropped.
    const Case cases[] = {
        { "duration with object options",
          [] (GenerationRequest& r) { r.durationSeconds = 30.0; r.options = recordtest::object ({ { "a", 1 } }); },
          keys ({ "duration_seconds" }, {}, { "options" }),
          { { "duration_seconds", "30.0" }, { "options", "{\"a\": 1, \"duration_seconds\": 30.0}" } } },
        { "flags stand at the top and in options, replacing given ones",
          [] (GenerationRequest& r)
          {
              r.explicitDuration = true;
              r.vocalPocket = true;
              // The request's own flag wins over the caller's false and keeps that key's place,
              // while explicit_duration is new to the object and is added at the end.
              r.options = recordtest::object ({ { "vocal_pocket", false }, { "b", "x" } });
          },
          keys ({ "explicit_duration", "vocal_pocket" }, {}, { "options" }),
          { { "explicit_duration", "true" }, { "options", "{\"vocal_pocket\": true, \"b\": \"x\", \"explicit_duration\": true}" } } },
        { "genre mix object",
          [] (GenerationRequest& r) { r.genreMix = "{\"base_genre\": \"trap\"}"; r.options = juce::var ("ignored"); },
          keys ({}, {}, { "genre_mix", "options" }),
          { { "genre_mix", "{\"base_genre\": \"trap\"}" }, { "options", "{\"genre_mix\": {\"base_genre\": \"trap\"}}" } } },
        { "genre mix that is an array", [] (GenerationRequest& r) { r.genreMix = "[1, 2]"; }, keys ({}, {}, {}), {} },
        { "genre mix that is not JSON", [] (GenerationRequest& r) { r.genreMix = "trap + lofi"; }, keys ({}, {}, {}), {} },
        { "array options pass unchanged",
          [] (GenerationRequest& r) { r.options = juce::Array<juce::var> { 1, 2 }; },
          keys ({}, {}, { "options" }), { { "options", "[1, 2]" } } },
        { "text options are left out", [] (GenerationRequest& r) { r.options = "fast"; }, keys ({}, {}, {}), {} },
        { "planner provider trimmed",
          [] (GenerationRequest& r) { r.plannerProvider = "  openai  "; r.plannerProviderLabel = " Open AI "; },
          keys ({}, {}, { "planner_provider", "planner_provider_label" }),
          { { "planner_provider", "\"openai\"" }, { "planner_provider_label", "\"Open AI\"" } } },
        { "planner provider of blanks", [] (GenerationRequest& r) { r.plannerProvider = "   "; }, keys ({}, {}, {}), {} },
        { "reference values and mode",
          [] (GenerationRequest& r)
          {
              // The mode goes into the gap after key, the reference values and the score plan into
              // the one after reference_url. The next row shows when they vanish: a bpm of -3, an
              // empty mode and a plan that is an array write nothing.
              r.mode = "song";
              r.referenceBpm = 92;
              r.referenceKey = "A minor";
              r.referenceGenre = "lofi";
              r.scorePlan = "{\"sections\": []}";
          },
          keys ({}, { "mode" }, { "reference_bpm", "reference_key", "reference_genre", "score_plan" }),
          { { "reference_bpm", "92" }, { "score_plan", "{\"sections\": []}" } } },
        { "zero or negative reference bpm and empty mode",
          [] (GenerationRequest& r) { r.referenceBpm = -3; r.mode = ""; r.scorePlan = "[1]"; },
          keys ({}, {}, {}), {} },
        { "non-finite duration is not written",
          [] (GenerationRequest& r) { r.durationSeconds = std::numeric_limits<double>::infinity(); },
          keys ({}, {}, {}), {} },
        { "instruments as strings",
          [] (GenerationRequest& r) { r.instruments = { "piano", "" }; },
          keys ({}, {}, {}), { { "instruments", "[\"piano\", \"\"]" } } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        GenerationRequest request;
        request.requestId = "id";
        c.setup (request);

        auto json = request.toJson();
        auto parsed = util::parseJson (json);
        // One comparison of the joined names catches missing, extra and misplaced keys alike.
        EXPECT_EQ (keysOf (parsed).joinIntoString (","), c.keys.joinIntoString (","));

        for (auto& [key, expected] : c.values)
            EXPECT_EQ (jsonOf (parsed, key), expected) << key;
    }
}

TEST (RegenerationRequestTest, OptionsCarryTheFieldsAndCallerOverrides)
{
    RegenerationRequest request;
    request.requestId = "r1";
    // The options object is written even when the caller gives none, built from the request's own
    // four fields.
    EXPECT_EQ (request.toJson(),
               "{\"request_id\": \"r1\", \"schema_version\": 1, \"start_bar\": 0, \"end_bar\": 4, \"seed_strategy\": \"new\", "
               "\"prompt\": \"\", \"tracks\": [], \"options\": {\"bpm\": 0, \"key\": \"\", \"mode\": \"\", \"genre\": \"\"}}");

    request.bpm = 120;
    request.genre = "house";
    request.tracks = { "track_1" };
    // Here the caller's options win, the reverse of GenerationRequest: bpm 90 replaces the field's
    // 120 in its place, genre comes from the field, and the unknown key "extra" is added at the
    // end.
    request.options = recordtest::object ({ { "bpm", 90 }, { "extra", "x" } });

    auto parsed = util::parseJson (request.toJson());
    EXPECT_EQ (jsonOf (parsed, "options"), "{\"bpm\": 90, \"key\": \"\", \"mode\": \"\", \"genre\": \"house\", \"extra\": \"x\"}");
    EXPECT_EQ (jsonOf (parsed, "tracks"), "[\"track_1\"]");
}

TEST (AnalyzeAndTakeRequestTest, WriteTheirKeysInOrder)
{
    AnalyzeRequest analyze;
    analyze.requestId = "a";
    analyze.path = "/tmp/x.wav";
    EXPECT_EQ (analyze.toJson(),
               "{\"request_id\": \"a\", \"schema_version\": 1, \"path\": \"/tmp/x.wav\", \"url\": \"\", \"verbose\": false}");

    TakeSelectRequest select;
    select.requestId = "s";
    select.track = "track_1";
    select.takeId = "take_2";
    EXPECT_EQ (select.toJson(), "{\"request_id\": \"s\", \"track\": \"track_1\", \"take_id\": \"take_2\"}");

    struct Case
    {
        const char* name;
        std::map<juce::String, juce::String> takes;
        juce::String expected;
    };

    // Keys and values are trimmed, and an entry is dropped if either is blank: " a " with " 1 "
    // becomes "a": "1", while "c" with a blank value disappears. When no entry is left,
    // selected_takes is omitted altogether instead of being written as an empty object.
    const Case cases[] = {
        { "no entries", {}, "{\"request_id\": \"t\", \"track\": \"\", \"take_id\": \"\", \"use_comp\": true, \"output_path\": \"/o.wav\"}" },
        { "only a blank key", { { "   ", "take_1" } },
          "{\"request_id\": \"t\", \"track\": \"\", \"take_id\": \"\", \"use_comp\": true, \"output_path\": \"/o.wav\"}" },
        { "trimmed, in key order, blanks dropped", { { "b", "2" }, { " a ", " 1 " }, { "c", "  " } },
          "{\"request_id\": \"t\", \"track\": \"\", \"take_id\": \"\", \"use_comp\": true, "
          "\"selected_takes\": {\"a\": \"1\", \"b\": \"2\"}, \"output_path\": \"/o.wav\"}" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TakeRenderRequest render;
        render.requestId = "t";
        render.useComp = true;
        render.selectedTakes = c.takes;
        render.outputPath = "/o.wav";
        // The output path comes last, after the optional takes.
        EXPECT_EQ (render.toJson(), c.expected);
    }
}

TEST (RequestIdTest, IsARandomVersion4UuidInLowerCaseHex)
{
    std::set<juce::String> seen;

    for (int i = 0; i < 64; ++i)
    {
        // Starts with other text to show that the id replaces the old content rather than being
        // added to it.
        juce::String id = "old text";
        assignNewUuidString (id);
        SCOPED_TRACE (id);

        // This one is an ASSERT because the checks below index into the string.
        ASSERT_EQ (id.length(), 32);
        EXPECT_TRUE (id.containsOnly ("0123456789abcdef"));
        // Without dashes the version digit follows groups of 8 and 4 digits, which puts it at
        // index 12.
        EXPECT_EQ (id[12], '4');
        // The variant digit comes four places later; its top two bits are 1 and 0, which leaves 8,
        // 9, a or b.
        EXPECT_TRUE (juce::String ("89ab").containsChar (id[16]));
        // insert() reports false in second if the id was already in the set.
        EXPECT_TRUE (seen.insert (id).second) << "repeated id";
    }

    EXPECT_EQ (makeRequestId().length(), 32);
}
