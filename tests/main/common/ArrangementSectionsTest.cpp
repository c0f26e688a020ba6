/*
 * Checks how a song's sections are found and placed on its bars: parsed from JSON lists, spread
 * evenly from a list of names, or picked from the first source that has them. It also checks how
 * the song's length in bars is worked out, since spreading depends on it. Section bars are
 * one-based with an inclusive end. The tests turn a section list into one line of text, so a
 * single comparison covers names, order, bars and types.
 */
#include "main/common/ArrangementSections.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Writes each section as "name start-end", with the type in brackets only when there is one, as in
// "verse 5-12 (verse)".
juce::String describe (const std::vector<ArrangementSection>& sections)
{
    juce::StringArray parts;

    for (const auto& s : sections)
        parts.add (s.name + " " + juce::String (s.startBar) + "-" + juce::String (s.endBar)
                   + (s.type.isNotEmpty() ? " (" + s.type + ")" : juce::String()));

    return parts.joinIntoString (", ");
}

// The list starts empty, so JSON that is not a list of sections gives an empty result.
std::vector<ArrangementSection> parsed (const juce::String& json)
{
    std::vector<ArrangementSection> sections;
    ArrangementSections::parse (juce::JSON::parse (json), sections);
    return sections;
}
} // namespace

TEST (ArrangementSections, ParsesSectionLists)
{
    struct Case
    {
        const char* json;
        const char* expected;
    };
    // Sections without usable bars follow the one before and last four bars: {} after bar 12
    // becomes 13-16, named after its place in the list. A zero length is raised to one bar, but a
    // null one counts as missing. A start_bar with no end_bar does not place a section, so C lands
    // on 6-9 rather than on bar 3. An end before its start is raised to the start, which makes B
    // 5-5.
    const Case cases[] = {
        { R"([{"name": "Intro", "bars": 4}, {"section_type": "verse", "bars": 8}, {}])",
          "Intro 1-4, verse 5-12 (verse), Section 3 13-16" },
        { R"([{"name": "A", "start_bar": 0, "end_bar": 8}, {"name": "B", "start_bar": 5, "end_bar": 2}])", "A 1-8, B 5-5" },
        { R"([{"name": "A", "bars": 0}, {"type": "hook", "bars": null}, 7, {"name": "C", "start_bar": 3}])",
          "A 1-1, hook 2-5 (hook), C 6-9" },
        { R"({"name": "not a list"})", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.json);
        EXPECT_EQ (describe (parsed (c.json)), c.expected);
    }
}

TEST (ArrangementSections, HugeBarNumbersStayInRange)
{
    // These values do not fit an int, so they have to be limited while still doubles; converting
    // them first would be undefined behaviour. A starts at the 100000 limit and its negative end
    // is raised to that start. B, C and D then have no room left and stay on the last bar, while E
    // is cut at both ends.
    const auto sections = parsed (R"([{"name": "A", "start_bar": 1e12, "end_bar": -5e12},
                                      {"name": "B", "bars": 1e300}, {"name": "C", "bars": 99999},
                                      {"name": "D", "bars": 99999}, {"name": "E", "start_bar": -1e30, "end_bar": 1e30}])");
    ASSERT_EQ (sections.size(), 5u);

    for (const auto& s : sections)
    {
        SCOPED_TRACE (s.name);
        EXPECT_GE (s.startBar, 0);
        EXPECT_LE (s.endBar, 100000);
        EXPECT_GE (s.endBar, s.startBar);
    }

    EXPECT_EQ (describe (sections), "A 100000-100000, B 100000-100000, C 100000-100000, D 100000-100000, E 1-100000");
}

TEST (ArrangementSections, DefaultFormsSpreadOverTheSong)
{
    struct Case
    {
        int bars;
        const char* expected;
    };
    // Bars are shared out evenly, and those left over go one each to the last sections. 64 bars
    // over ten names give six bars each, and the four left over make the last four sections seven
    // long. With fewer bars than names each section still gets one, so four bars end at bar 5.
    const Case cases[] = {
        { 16, "Intro 1-3, Verse 1 4-6, Chorus 1 7-9, Bridge 10-12, Outro 13-16" },
        { 64, "Intro 1-6, Verse 1 7-12, Pre-Chorus 13-18, Chorus 1 19-24, Verse 2 25-30, Chorus 2 31-36, "
              "Bridge 37-43, Solo 44-50, Final Chorus 51-57, Outro 58-64" },
        { 24, "Intro 1-3, Verse 1 4-6, Chorus 1 7-9, Verse 2 10-12, Bridge 13-16, Chorus 2 17-20, Outro 21-24" },
        { 4, "Intro 1-1, Verse 1 2-2, Chorus 1 3-3, Bridge 4-4, Outro 5-5" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bars);
        auto described = describe (ArrangementSections::spread (ArrangementSections::defaultFormNames (c.bars), c.bars));
        // The types are the names in lower case with underscores.
        EXPECT_TRUE (described.contains ("(intro)"));
        // Strips the types to keep the expected texts short. A type outside this list stays in the
        // text and fails the comparison.
        for (const auto* type : { " (intro)", " (verse_1)", " (pre-chorus)", " (chorus_1)", " (verse_2)", " (chorus_2)",
                                  " (bridge)", " (solo)", " (final_chorus)", " (outro)" })
            described = described.replace (type, "");
        EXPECT_EQ (described, c.expected);
    }

    // Names are trimmed, empty ones dropped, and repeats found without regard to case. "Chorus 1"
    // is a name of its own, so the last "Chorus" becomes number 2.
    EXPECT_EQ (ArrangementSections::numberRepeatedNames ({ "Verse", " Chorus ", "", "verse", "Chorus 1", "Chorus" }),
               juce::StringArray ({ "Verse", "Chorus", "verse 2", "Chorus 1", "Chorus 2" }));
}

TEST (ArrangementSections, SongLengthInBars)
{
    GenerationResult result;
    ArrangementSections::Sources sources;
    // Only a pointer is stored, so the durations set on result in the loop reach the sources
    // without assigning it again.
    sources.result = &result;

    struct Case
    {
        float resultSeconds;
        double audioSeconds, totalSeconds, renderedTempo;
        int appTempo, appBars, expected;
    };
    // Four beats to the bar make the length seconds * tempo / 240: 180 * 120 / 240 = 90. A
    // rendered tempo of zero gives way to the app's tempo. The outcome is kept within 4 to 256
    // bars, which also holds for an engine time of 1e300. At most one length is set in a row, so
    // the table does not show which would win.
    const Case cases[] = {
        { 180.0f, 0.0, 0.0, 120.0, 120, 8, 90 },  // three minutes at 120
        { 10.0f, 0.0, 0.0, 0.0, 120, 8, 5 },
        { 4.0f, 0.0, 0.0, 0.0, 120, 8, 4 },       // the minimum
        { 0.0f, 60.0, 0.0, 0.0, 300, 8, 60 },     // the app's tempo clamped to 240
        { 0.0f, 0.0, 0.0, 0.0, 120, 24, 24 },     // no length: the bars setting
        { 0.0f, 0.0, 0.0, 0.0, 120, 900, 256 },
        { 0.0f, 0.0, 1.0e300, 30.0, 120, 8, 256 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expected);
        result.duration = c.resultSeconds;
        sources.loadedAudioSeconds = c.audioSeconds;
        sources.engineTotalSeconds = c.totalSeconds;
        sources.renderedTempo = c.renderedTempo;
        sources.appTempo = c.appTempo;
        sources.appBars = c.appBars;
        EXPECT_EQ (ArrangementSections::songLengthBars (sources), c.expected);
    }
}

// Starts with the weakest source in place and adds a stronger one at each step, so each
// expectation shows the new source overriding the ones before it. The order of the steps is
// therefore part of the test.
TEST (ArrangementSections, SourcesInOrder)
{
    testsupport::TempFolder temp;
    const auto midi = temp.getChildFile ("song.mid");
    midi.replaceWithText ("MThd");
    const auto report = temp.getChildFile ("song_render_report.json");
    const auto metadata = temp.getChildFile ("project_metadata.json");

    GenerationResult result;
    result.duration = 32.0f; // 16 bars at 120
    result.sectionNames = { "Verse", "Verse" };
    ArrangementSections::Sources sources;
    sources.result = &result;
    sources.currentMidiPath = midi.getFullPathName();

    // Captures by reference and reads anew on each call, so it sees both the changed fields and
    // the rewritten files.
    const auto read = [&] { return describe (ArrangementSections::read (sources)); };

    EXPECT_EQ (read(), "Verse 1-8 (verse), Verse 2 9-16 (verse_2)");

    // Holds two section lists at once: the one under outputs wins over the score plan, so "P" must
    // not appear.
    metadata.replaceWithText (R"({"current": {"outputs": {"midi": "song.mid", "sections": [{"name": "M", "bars": 2}]},
                                              "score_plan": {"sections": [{"name": "P"}]}}})");
    EXPECT_EQ (read(), "M 1-2");

    report.replaceWithText (R"({"score_plan": {"sections": [{"name": "R", "bars": 3}]}})");
    EXPECT_EQ (read(), "R 1-3");

    result.sections = parsed (R"([{"name": "Own", "bars": 1}])");
    EXPECT_EQ (read(), "Own 1-1");

    // No result at all: the current MIDI file's sources, else the default form.
    sources.result = nullptr;
    EXPECT_EQ (read(), "R 1-3");
    // Without a MIDI path the report and metadata beside the file are no longer found, which
    // leaves the default form over the bars setting.
    sources.currentMidiPath = {};
    sources.appBars = 16;
    EXPECT_TRUE (read().startsWith ("Intro 1-3 (intro)"));
}
