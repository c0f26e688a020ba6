/*
 * Feeds JSON text to parseGenerationResult and parseTrackTemplates and compares the records they
 * fill with hand-written expectations. Most tests walk a table of cases, where parse gives each
 * row a fresh record and SCOPED_TRACE puts the row's name into a failure message. Sections are
 * flattened to text by describe, so one string states names, bar ranges and types together. The
 * reset test instead parses twice into one record, because leftovers can't show on a fresh one.
 */
#include "backend/GenerationResult.h"
#include "backend/TrackTemplate.h"
#include "backend/RecordTestUtils.h"

#include <gtest/gtest.h>

namespace
{
GenerationResult parse (const juce::String& json)
{
    GenerationResult result;
    parseGenerationResult (json, result);
    return result;
}

// Writes each section as name|start-end|type. A section without a type ends in a bare bar, as in
// "Section 1|1-8|", and no sections give an empty string.
juce::String describe (const GenerationResult& result)
{
    juce::StringArray parts;

    for (auto& s : result.sections)
        parts.add (s.name + "|" + juce::String (s.startBar) + "-" + juce::String (s.endBar) + "|" + s.type);

    return parts.joinIntoString (", ");
}
} // namespace

// Sections are laid end to end: a plain text takes four bars from the one after the previous end,
// so five texts run from 1-4 to 17-20. A repeated name gets its count appended; the comparison
// ignores case but the spelling stays, so the third verse becomes "verse 3". The type is the name
// in lower case, without that count and with a space turned into an underscore.
TEST (GenerationResultTest, SectionsFromTextsCountsAndRanges)
{
    struct Case
    {
        const char* name;
        juce::String json;
        juce::String sections;
    };

    // A count of 0 bars still takes one bar: the range before it ends at 3, so it becomes 4-4.
    // Skipped entries take no bars, which is why Big Break starts at 5. After a section that ends
    // at 100000 the next start would be 100001 and is held at 100000. The later cases fix the
    // search order: top-level sections, metadata sections, the score plan in metadata, then the
    // top-level score plan. An empty list counts as absent.
    const Case cases[] = {
        { "texts", "{\"sections\": [\"Intro\", \"Verse\", \"Verse\", \"Chorus\", \"verse\"]}",
          "Intro|1-4|intro, Verse|5-8|verse, Verse 2|9-12|verse, Chorus|13-16|chorus, verse 3|17-20|verse" },
        { "bar counts and ranges",
          "{\"sections\": [{\"bars\": 8}, {\"start_bar\": 0, \"end_bar\": 3}, {\"bars\": 0}]}",
          "Section 1|1-8|, Section 2|1-3|, Section 3|4-4|" },
        { "names from types, blank texts and other values skipped",
          "{\"sections\": [{\"section_type\": \" drop \"}, \"  \", 5, {\"type\": \"break\", \"name\": \" Big Break \", \"bars\": 2}]}",
          "drop|1-4|drop, Big Break|5-6|break" },
        { "a name with a digit is never numbered", "{\"sections\": [\"Verse 1\", \"Verse 1\"]}",
          "Verse 1|1-4|verse_1, Verse 1|5-8|verse_1" },
        { "end before start", "{\"sections\": [{\"start_bar\": 9, \"end_bar\": 2}, \"Outro\"]}",
          "Section 1|9-9|, Outro|10-13|outro" },
        { "huge bar numbers are clamped",
          "{\"sections\": [{\"start_bar\": -1e300, \"end_bar\": 1e300}, {\"bars\": 1e300}, {\"start_bar\": \"x\", \"end_bar\": null}]}",
          "Section 1|1-100000|, Section 2|100000-100000|, Section 3|1-1|" },
        { "metadata sections when the top level has none",
          "{\"sections\": [], \"metadata\": {\"sections\": [\"A\"]}, \"score_plan\": {\"sections\": [\"B\"]}}", "A|1-4|a" },
        { "metadata score plan", "{\"metadata\": {\"score_plan\": {\"sections\": [\"C\"]}}, \"score_plan\": {\"sections\": [\"B\"]}}",
          "C|1-4|c" },
        { "top-level score plan last", "{\"metadata\": {}, \"score_plan\": {\"sections\": [\"B\"]}}", "B|1-4|b" },
        { "score plan as text is not parsed", "{\"score_plan\": \"{\\\"sections\\\": [\\\"B\\\"]}\"}", "" },
        { "top level wins", "{\"sections\": [\"Top\"], \"metadata\": {\"sections\": [\"A\"]}}", "Top|1-4|top" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto result = parse (c.json);
        EXPECT_EQ (describe (result), c.sections);

        juce::StringArray names;

        for (auto& s : result.sections)
            names.add (s.name);

        // The separate name list must hold the final names, numbering included, in section order.
        EXPECT_EQ (result.sectionNames, names);
    }
}

// The flag, a readable bar range or a list of tracks is each enough to make isRegeneration true,
// while a changed note count of zero isn't. Start and end stay at -1 when no range was read.
TEST (GenerationResultTest, RegenerationFields)
{
    struct Case
    {
        const char* name;
        juce::String json;
        bool isRegeneration;
        int start, end;
        juce::String tracks;
        int changed;
    };

    // Bar 0 is raised to 1, and an end below the start is raised to the start: 5 and 2 give 5-5. A
    // single array element is no range. Track names are compared with case, so "bass" and "Bass"
    // both stay. Metadata is consulted field by field: in the mixed case bars 2-4 come from the
    // top level, the tracks and the count 12 from metadata.
    const Case cases[] = {
        { "bars as array from 0", "{\"regenerated_bars\": [0, 3]}", true, 1, 3, "", 0 },
        { "bars as one-element array", "{\"regenerated_bars\": [5]}", false, -1, -1, "", 0 },
        { "bars as object, end below start", "{\"regenerated_bars\": {\"start_bar\": 5, \"end_bar\": 2}}", true, 5, 5, "", 0 },
        { "flag only", "{\"is_regeneration\": true}", true, -1, -1, "", 0 },
        { "top-level tracks win, blanks and duplicates dropped",
          "{\"regenerated_tracks\": [\"bass\", \" \", \"bass\", \"Bass\"], \"metadata\": {\"regenerated_tracks\": [\"drums\"]}}",
          true, -1, -1, "bass,Bass", 0 },
        { "metadata fills what the top level left unset",
          "{\"regenerated_bars\": [2, 4], \"metadata\": {\"regenerated_bars\": [7, 9], \"changed_note_count\": 12, "
          "\"regenerated_tracks\": [\"keys\"]}}",
          true, 2, 4, "keys", 12 },
        { "zero changed notes", "{\"changed_note_count\": 0}", false, -1, -1, "", 0 },
        { "huge bar numbers", "{\"regenerated_bars\": [1e300, -1e300]}", true, 100000, 100000, "", 0 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto result = parse (c.json);
        EXPECT_EQ (result.isRegeneration, c.isRegeneration);
        EXPECT_EQ (result.regeneratedStartBar, c.start);
        EXPECT_EQ (result.regeneratedEndBar, c.end);
        EXPECT_EQ (result.regeneratedTracks.joinIntoString (","), c.tracks);
        EXPECT_EQ (result.changedNoteCount, c.changed);
    }
}

TEST (GenerationResultTest, ReadsPathsMetadataAndJsonTextFields)
{
    auto result = parse ("{\"task_id\": \"t\", \"request_id\": \"r\", \"success\": true, \"midi_path\": \"/a.mid\", "
                         "\"audio_path\": \"/a.wav\", \"render_report_path\": \"/r.json\", \"renderer_path\": \"sine\", "
                         "\"pipeline_stages\": {\"plan\": 1}, \"track_programs\": \"text\", \"stems_path\": [\"/s1.wav\", \"\", 7], "
                         "\"mpc_path\": \"/k.xpm\", \"metadata\": {\"bpm\": \"96\", \"key\": \"C\", \"genre\": \"lofi\", "
                         "\"orchestral_stage_preset\": \"hall\", \"orchestral_stage_preset_resolved\": \"big_hall\", "
                         "\"audio_audit\": {\"lufs\": -9}, \"synth_macros\": \"  \"}, "
                         "\"duration\": 12.5, \"samples_generated\": 44100, \"error_code\": 0, \"error_message\": \"\", "
                         "\"instruments_used\": [\"piano\"], \"instrument_patches\": {\"x\": 1}, "
                         "\"synth_macros\": \"  {\\\"tracks\\\": []}  \", \"motif_diagnostics\": 5}");

    EXPECT_EQ (result.taskId, "t");
    EXPECT_EQ (result.requestId, "r");
    EXPECT_TRUE (result.success);
    EXPECT_EQ (result.midiPath, "/a.mid");
    EXPECT_EQ (result.audioPath, "/a.wav");
    EXPECT_EQ (result.renderReportPath, "/r.json");
    EXPECT_EQ (result.rendererPath, "sine");
    EXPECT_EQ (result.pipelineStages, "{\"plan\": 1}");
    EXPECT_EQ (result.trackPrograms, "");
    // Entries are converted to text one by one and the empty one is kept, so positions in the list
    // stay as sent.
    EXPECT_EQ (result.stemPaths, juce::StringArray ({ "/s1.wav", "", "7" }));
    EXPECT_EQ (result.mpcPath, "/k.xpm");
    EXPECT_EQ (result.bpm, 96);
    EXPECT_EQ (result.key, "C");
    EXPECT_EQ (result.genre, "lofi");
    EXPECT_EQ (result.orchestralStagePreset, "hall");
    EXPECT_EQ (result.orchestralStagePresetResolved, "big_hall");
    EXPECT_FLOAT_EQ (result.duration, 12.5f);
    EXPECT_EQ (result.samplesGenerated, 44100);
    EXPECT_EQ (util::toJson (result.instrumentsUsed), "[\"piano\"]");
    EXPECT_TRUE (result.instrumentPatches.isVoid());
    // JSON sent as text is trimmed, and the blank synth_macros in metadata doesn't replace it.
    EXPECT_EQ (result.synthMacros, "{\"tracks\": []}");
    EXPECT_EQ (result.audioAudit, "{\"lufs\": -9}");
    EXPECT_EQ (result.motifDiagnostics, "");
    EXPECT_EQ (result.takes, "");
}

TEST (GenerationResultTest, SmallFieldCases)
{
    struct Case
    {
        const char* name;
        juce::String json;
        std::function<void (const GenerationResult&)> check;
    };

    const Case cases[] = {
        { "pipeline stages as text stays empty", "{\"pipeline_stages\": \"a,b\"}",
          [] (auto& r) { EXPECT_EQ (r.pipelineStages, ""); } },
        { "single stem text", "{\"stems_path\": \"/one.wav\"}",
          [] (auto& r) { EXPECT_EQ (r.stemPaths, juce::StringArray ({ "/one.wav" })); } },
        { "empty stem text", "{\"stems_path\": \"\"}", [] (auto& r) { EXPECT_TRUE (r.stemPaths.isEmpty()); } },
        { "diagnostic as JSON text",
          "{\"verifier_diagnostic\": \" {\\\"genre_id\\\": \\\"trap\\\", \\\"hard_gate_passed\\\": false} \"}",
          [] (auto& r)
          {
              EXPECT_TRUE (r.hasVerifierDiagnostic);
              EXPECT_EQ (r.verifierDiagnostic.genreId, "trap");
              EXPECT_FALSE (r.verifierDiagnostic.hardGatePassed);
              EXPECT_EQ (r.verifierDiagnosticJson, "{\"genre_id\": \"trap\", \"hard_gate_passed\": false}");
          } },
        { "diagnostic as text that is not JSON", "{\"verifier_diagnostic\": \"gate failed\"}",
          [] (auto& r)
          {
              // Text that isn't JSON is kept word for word, but the flag stays false and the
              // record keeps its defaults, so callers must test the flag before they use the
              // record.
              EXPECT_FALSE (r.hasVerifierDiagnostic);
              EXPECT_EQ (r.verifierDiagnosticJson, "gate failed");
              EXPECT_EQ (r.verifierDiagnostic.schemaVersion, "orvane_diag_v1");
          } },
        { "diagnostic object in metadata only",
          "{\"metadata\": {\"verifier_diagnostic\": {\"genre_id\": \"house\"}, \"motif_diagnostics\": [1]}}",
          [] (auto& r)
          {
              EXPECT_TRUE (r.hasVerifierDiagnostic);
              EXPECT_EQ (r.verifierDiagnostic.genreId, "house");
              EXPECT_EQ (r.verifierDiagnosticJson, "{\"genre_id\": \"house\"}");
              EXPECT_EQ (r.motifDiagnostics, "[1]");
          } },
        { "takes grouped by track in first-take order",
          "{\"takes\": [{\"track\": \"b\", \"id\": 1}, 3, {\"track\": \"a\", \"id\": 2}, {\"track\": \"b\", \"id\": 3}, {\"id\": 4}]}",
          [] (auto& r)
          {
              // Groups appear in the order in which their track is first met, so b comes before a,
              // and takes 1 and 3 end up together. The bare 3 is dropped, and take 4, which names
              // no track, goes under the empty name.
              EXPECT_EQ (r.takes, "{\"tracks\": {\"b\": [{\"track\": \"b\", \"id\": 1}, {\"track\": \"b\", \"id\": 3}], "
                                  "\"a\": [{\"track\": \"a\", \"id\": 2}], \"\": [{\"id\": 4}]}}");
          } },
        { "empty takes array", "{\"takes\": []}", [] (auto& r) { EXPECT_EQ (r.takes, "{\"tracks\": {}}"); } },
        { "takes that are not an array", "{\"takes\": {\"track\": \"a\"}}", [] (auto& r) { EXPECT_EQ (r.takes, ""); } },
        { "error fields", "{\"success\": false, \"error_code\": \"203\", \"error_message\": \"no model\"}",
          [] (auto& r)
          {
              EXPECT_FALSE (r.success);
              EXPECT_EQ (r.errorCode, 203);
              EXPECT_EQ (r.errorMessage, "no model");
          } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.check (parse (c.json));
    }
}

// The inputs include valid JSON whose top level isn't an object, and an object cut off before its
// closing brace, which must not leave success set from the readable part.
TEST (GenerationResultTest, TextThatIsNotAnObjectResetsToDefaults)
{
    for (auto* json : { "not json", "", "[1, 2]", "\"text\"", "{\"success\": true" })
    {
        SCOPED_TRACE (json);
        GenerationResult result;
        // Fills the record first, and the ASSERT confirms that it took, so the defaults seen
        // afterwards prove a reset.
        parseGenerationResult ("{\"success\": true, \"midi_path\": \"/x.mid\", \"sections\": [\"A\"]}", result);
        ASSERT_TRUE (result.success);

        parseGenerationResult (json, result);
        EXPECT_FALSE (result.success);
        EXPECT_EQ (result.midiPath, "");
        EXPECT_TRUE (result.sections.empty());
        EXPECT_EQ (result.regeneratedStartBar, -1);
        EXPECT_EQ (result.regeneratedEndBar, -1);
    }
}

// An entry needs a preset that isn't blank: the second entry and the bare 7 are dropped, which
// leaves two of four.
TEST (TrackTemplateTest, ReadsPresetsAndClampsMacros)
{
    auto templates = parseTrackTemplates (
        "{\"tracks\": ["
        "{\"preset\": \" Warm Pad \", \"source\": \"builtin\", \"track_ref\": {\"index\": 2, \"name\": \" Pads \", \"role\": \"pad\"}, "
        "\"macros\": {\"tone\": 1.7, \"drive\": -0.2, \"space\": \"0.25\", \"glide\": \"wide\", \"extra\": 9}}, "
        "{\"preset\": \"  \", \"macros\": {\"tone\": 0.1}}, "
        "7, "
        "{\"preset\": \"Bass\", \"track_ref\": {\"name\": \"b\"}, \"macros\": {\"other\": 1}}]}");

    ASSERT_EQ (templates.size(), 2u);

    auto& pad = templates[0];
    EXPECT_EQ (pad.preset, "Warm Pad");
    EXPECT_EQ (pad.source, "builtin");
    EXPECT_EQ (pad.trackIndex, 2);
    EXPECT_EQ (pad.name, "Pads");
    EXPECT_EQ (pad.role, "pad");

    struct Macro { int index; bool set; float value; };
    // The flag tells a sent value from the default 0.5. For tone 1.7 is cut to 1, and for drive
    // -0.2 is raised to 0. The text "0.25" is read as a number, while "wide", which holds none,
    // counts as sent with the value 0.
    const Macro macros[] = { { 0, true, 1.0f }, { 1, false, 0.5f }, { 2, true, 0.0f }, { 5, true, 0.0f }, { 7, true, 0.25f } };

    for (auto& m : macros)
    {
        SCOPED_TRACE (TrackTemplate::macroNames()[(size_t) m.index]);
        EXPECT_EQ (pad.macroSet[(size_t) m.index], m.set);
        EXPECT_FLOAT_EQ (pad.macroValues[(size_t) m.index], m.value);
    }

    // The JSON text keeps the macros as sent, with unclamped values and the unknown key extra.
    EXPECT_EQ (pad.macrosJson, "{\"tone\": 1.7, \"drive\": -0.2, \"space\": \"0.25\", \"glide\": \"wide\", \"extra\": 9}");

    auto& bass = templates[1];
    EXPECT_EQ (bass.trackIndex, -1);
    // The one macro sent here has an unknown name, and then no JSON text is kept either.
    EXPECT_EQ (bass.macrosJson, "");
    EXPECT_EQ (bass.macroSet[0], false);

    for (auto* json : { "", "  ", "nope", "[]", "{\"tracks\": {}}" })
        EXPECT_TRUE (parseTrackTemplates (json).empty()) << json;
}
