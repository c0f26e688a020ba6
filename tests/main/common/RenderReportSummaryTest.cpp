/*
 * Checks the text summary of an audio render, which takes its lines from the GenerationResult
 * first and fills in the rest from a JSON report found beside the MIDI file. buildSummary is
 * compared as whole text, so the order of the lines and the final line end count as well. The
 * parts it is made of are also called alone, along with the lookups that read single values back
 * out of such a text.
 */
#include "main/common/RenderReportSummary.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
/** A MIDI file with a render report beside it holding the given text. */
juce::File midiWithReport (const testsupport::TempFolder& temp, const juce::String& reportText)
{
    // The two names must stay a pair: the report is found by the MIDI file's name without its
    // extension, followed by "_render_report.json".
    const auto midi = temp.getChildFile ("song_120bpm_C.mid");
    midi.replaceWithText ("MThd");
    // Both files are replaced on each call, so a loop can reuse one folder and see only the latest
    // report.
    temp.getChildFile ("song_120bpm_C_render_report.json").replaceWithText (reportText);
    return midi;
}
} // namespace

TEST (RenderReportSummary, WithoutAnyReport)
{
    struct Case
    {
        const char* name;
        juce::String rendererPath, trackPrograms, pipelineStages;
        juce::String expected;
    };
    // None of these results has a MIDI path. A single usable line is enough to suppress "(not
    // found)", but programs that are not an array give no line. A stage is the part of its key
    // before the dot, listed once: two mastering keys give one name, and ".x" gives none. Profile
    // and gain floor are the values of their own dotted keys.
    const Case cases[] = {
        { "nothing", {}, {}, {}, "Render report: (not found)\n" },
        { "renderer only", "/r/fs", {}, {}, "Renderer: /r/fs\n" },
        { "programs not an array", {}, "{\"a\": 1}", {}, "Render report: (not found)\n" },
        { "stages with and without dots",
          {},
          {},
          "{\"fluidsynth_file_mastering.profile\": \"warm\", \"fluidsynth_file_mastering.gain_floor\": 0.5, "
          "\"humanize\": true, \".x\": 1}",
          "Stages: fluidsynth_file_mastering, humanize\nProfile: warm\nGain floor: 0.5\n" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        GenerationResult result;
        result.rendererPath = c.rendererPath;
        result.trackPrograms = c.trackPrograms;
        result.pipelineStages = c.pipelineStages;
        EXPECT_EQ (RenderReport::buildSummary (result), c.expected);
    }
}

TEST (RenderReportSummary, ProgramsShowSixTracksAndThreeNames)
{
    juce::String tracks = "[";

    // Eight tracks with four names each, more than the six tracks and three names that are shown.
    // Only the second has a quality, which must appear in brackets behind that track alone.
    for (int i = 1; i <= 8; ++i)
        tracks << (i > 1 ? ", " : "") << "{\"track_name\": \"T" << i << "\", \"gm_program_names\": [\"a\", \"b\", \"c\", \"d\"]"
               << (i == 2 ? ", \"source_quality\": \"hq\"" : "") << "}";

    tracks << "]";

    juce::String text;
    ASSERT_TRUE (RenderReport::appendPrograms (text, juce::JSON::parse (tracks)));
    EXPECT_EQ (text, "Programs: T1=a, b, c; T2=a, b, c [hq]; T3=a, b, c; T4=a, b, c; T5=a, b, c; T6=a, b, c\n");

    // Not objects are skipped; a family stands in for missing programs; neither gives no entry.
    text.clear();
    EXPECT_TRUE (RenderReport::appendPrograms (
        text, juce::JSON::parse ("[1, {\"track_name\": \"Bass\", \"patch_family\": \"fingered\"}, {\"track_name\": \"X\"}]")));
    EXPECT_EQ (text, "Programs: Bass=fingered\n");

    text.clear();
    // False means that no line was added, and the text passed in is left as it was.
    EXPECT_FALSE (RenderReport::appendPrograms (text, juce::JSON::parse ("[{\"track_name\": \"X\"}]")));
    EXPECT_TRUE (text.isEmpty());
}

TEST (RenderReportSummary, ReadsTheReportBesideTheMidiFile)
{
    testsupport::TempFolder temp;
    const auto midi = midiWithReport (temp, R"({
        "renderer_path": "/opt/fluidsynth",
        "track_realization_statuses": [{"track_name": "Keys", "gm_program_names": ["Piano"]}],
        "audio_analysis": {"passed": false, "genre_match_score": 0.75},
        "pipeline_stages": {"render.a": 1}
    })");

    GenerationResult result;
    result.midiPath = midi.getFullPathName();
    // The result names only its MIDI file, so the report has to be found by its name.
    EXPECT_EQ (RenderReport::findFile (result), temp.getChildFile ("song_120bpm_C_render_report.json"));
    EXPECT_EQ (RenderReport::buildSummary (result),
               "Renderer: /opt/fluidsynth\nPrograms: Keys=Piano\nAnalysis: needs review, score=0.75\nStages: render\n");

    // What the result shows already is not repeated from the report.
    result.rendererPath = "/mine";
    result.trackPrograms = R"([{"track_name": "Lead", "gm_program_names": ["Saw"]}])";
    result.pipelineStages = R"({"mix.x": 1})";
    // The order changes too: lines from the result come first, stages included, and the analysis
    // follows because only the report has one.
    EXPECT_EQ (RenderReport::buildSummary (result),
               "Renderer: /mine\nPrograms: Lead=Saw\nStages: mix\nAnalysis: needs review, score=0.75\n");
}

TEST (RenderReportSummary, ADamagedOrMissingReportNeverFails)
{
    testsupport::TempFolder temp;

    struct Case
    {
        const char* name;
        juce::String report;
        juce::String renderer;
        juce::String expected;
    };
    // Valid JSON is not enough, the top level has to be an object: an array counts as unreadable
    // just as cut text does. An empty object is readable and still gives a renderer line, with no
    // value. A renderer in the result takes the place of the unreadable notice.
    const Case cases[] = {
        { "an array", "[1, 2]", {}, "Render report: (unreadable)\n" },
        { "cut mid-string", "{\"renderer_path\": \"/a", {}, "Render report: (unreadable)\n" },
        { "unreadable but a renderer", "[]", "/r", "Renderer: /r\n" },
        { "an object without a renderer", "{}", {}, "Renderer: \n" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        GenerationResult result;
        result.midiPath = midiWithReport (temp, c.report).getFullPathName();
        result.rendererPath = c.renderer;
        EXPECT_EQ (RenderReport::buildSummary (result), c.expected);
    }

    // Neither path leads to an existing file, so an explicit report path is not taken on trust. A
    // folder given as the MIDI path finds nothing either.
    GenerationResult missing;
    missing.midiPath = temp.getChildFile ("gone.mid").getFullPathName();
    missing.renderReportPath = temp.getChildFile ("gone_render_report.json").getFullPathName();
    EXPECT_EQ (RenderReport::findFile (missing), juce::File());
    EXPECT_EQ (RenderReport::fileBeside (temp.getFolder().getFullPathName()), juce::File());
}

TEST (RenderReportSummary, LineLookups)
{
    // The indented line and the labels asked for in another case show that neither spaces nor case
    // matter to the lookup.
    const juce::String summary = "Programs: Keys=Piano\nRenderer: /opt/fs/render\n  Stages: a\nAnalysis: passed, score=1\n";

    EXPECT_EQ (RenderReport::findSummaryLineValue (summary, "renderer:"), "/opt/fs/render");
    EXPECT_EQ (RenderReport::findSummaryLineValue (summary, "STAGES:"), "a");
    EXPECT_EQ (RenderReport::findSummaryLineValue (summary, "Profile:"), "");
    // The headline is not simply the first line: Renderer is preferred to the Programs line above
    // it. Blank lines, stages and gain floor give no headline at all.
    EXPECT_EQ (RenderReport::firstSummaryHeadline (summary), "Renderer: /opt/fs/render");
    EXPECT_EQ (RenderReport::firstSummaryHeadline ("\n  \nStages: x\nGain floor: 1\n"), "");

    struct Case
    {
        juce::String text, expected;
    };
    // Both kinds of slash separate folders, whatever the platform, and the extension is dropped.
    // Where nothing would remain, as with "/", the text itself is returned.
    const Case names[] = { { "  /opt/fs/fluidsynth.exe ", "fluidsynth" },
                           { "C:\\tools\\render.bin", "render" },
                           { " plain name ", "plain name" },
                           { "/", "/" } };

    for (const auto& c : names)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (RenderReport::displayNameFromPathText (c.text), c.expected);
    }

    EXPECT_EQ (RenderReport::joinFirstThreeValues (juce::JSON::parse ("[1, 2.5, \"x\", 4]")), "1, 2.5, x");
    // Text is not treated as a list of characters; a value that is no array joins to nothing.
    EXPECT_EQ (RenderReport::joinFirstThreeValues (juce::var ("abc")), "");
}
