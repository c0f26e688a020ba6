/*
 * Checks the default section plan and the tempo read from a project. A table compares whole plans,
 * written out as one line of text, for chosen song lengths, and a sweep over 200 lengths checks
 * the rules that every plan must keep. The tempo test builds small project trees and covers values
 * in range, out of range, unusable and absent.
 */
#include "ui/arrangement/SongSections.h"

#include "project/Identifiers.h"

#include <gtest/gtest.h>

namespace
{
juce::String describe (const std::vector<UI::SongSection>& sections)
{
    // A section reads as name, first and last bar, then kind, as in "Verse 1 5-8 verse". A failed
    // comparison therefore shows both plans in full.
    juce::StringArray parts;

    for (const auto& s : sections)
        parts.add (s.name + " " + juce::String (s.startBar) + "-" + juce::String (s.endBar) + " " + s.kind);

    return parts.joinIntoString (", ");
}

TEST (SongSections, DefaultPlanFollowsTheSongLength)
{
    // The last section is cut to the song's end: 10 bars leave Chorus 1 only bars 9-10, and 50
    // bars leave the Final Chorus 49-50. The intro is not cut, so 2 bars still give 1-4.
    const std::pair<int, const char*> cases[] = {
        { 2, "Intro 1-4 intro" },
        { 8, "Intro 1-4 intro, Verse 1 5-8 verse" },
        { 10, "Intro 1-4 intro, Verse 1 5-8 verse, Chorus 1 9-10 chorus" },
        { 16, "Intro 1-4 intro, Verse 1 5-8 verse, Chorus 1 9-12 chorus, Outro 13-16 outro" },
        { 20, "Intro 1-4 intro, Verse 1 5-8 verse, Chorus 1 9-12 chorus, Chorus 2 13-16 chorus, Outro 17-20 outro" },
        { 24, "Intro 1-4 intro, Verse 1 5-8 verse, Chorus 1 9-12 chorus, Bridge 13-16 bridge, "
              "Chorus 2 17-20 chorus, Outro 21-24 outro" },
        { 32, "Intro 1-4 intro, Verse 1 5-8 verse, Chorus 1 9-16 chorus, Bridge 17-20 bridge, "
              "Chorus 2 21-28 chorus, Outro 29-32 outro" },
        { 50, "Intro 1-4 intro, Verse 1 5-12 verse, Pre-Chorus 13-16 pre_chorus, Chorus 1 17-24 chorus, "
              "Verse 2 25-32 verse, Chorus 2 33-40 chorus, Bridge 41-48 bridge, Final Chorus 49-50 chorus" },
        { 64, "Intro 1-4 intro, Verse 1 5-12 verse, Pre-Chorus 13-16 pre_chorus, Chorus 1 17-24 chorus, "
              "Verse 2 25-32 verse, Chorus 2 33-40 chorus, Bridge 41-48 bridge, Solo 49-56 solo, "
              "Final Chorus 57-64 chorus" },
    };

    for (const auto& [bars, expected] : cases)
    {
        SCOPED_TRACE (bars);
        EXPECT_EQ (describe (UI::buildDefaultSongSections (bars)), juce::String (expected));
    }
}

TEST (SongSections, PlansCoverEveryBarOnceInOrder)
{
    for (int bars = 1; bars <= 200; ++bars)
    {
        SCOPED_TRACE (bars);
        const auto sections = UI::buildDefaultSongSections (bars);
        ASSERT_FALSE (sections.empty());
        // The first bar not yet covered. With 8 bars the intro 1-4 moves it to 5 and the verse 5-8
        // to 9, so a gap or an overlap shows up as a wrong startBar.
        int next = 1;

        for (const auto& s : sections)
        {
            EXPECT_EQ (s.startBar, next);
            EXPECT_GE (s.endBar, s.startBar);
            next = s.endBar + 1;
        }

        // Songs shorter than four bars still get a plan of four: for 2 bars next ends at 5, and 5
        // - 1 equals jmax (2, 4).
        EXPECT_EQ (next - 1, juce::jmax (bars, 4));
    }
}

TEST (SongSections, ProjectTempoIsClampedOrFallsBack)
{
    const auto projectWith = [] (const juce::var& bpm)
    {
        juce::ValueTree root ("PROJECT");
        juce::ValueTree generation (Project::IDs::GENERATION);

        // A void value leaves the property out altogether, which gives a project with a GENERATION
        // node but no tempo.
        if (!bpm.isVoid())
            generation.setProperty (Project::IDs::bpm, bpm, nullptr);

        root.appendChild (generation, nullptr);
        return root;
    };

    EXPECT_DOUBLE_EQ (UI::getProjectBpm (projectWith (400), 111.0), 300.0);
    EXPECT_DOUBLE_EQ (UI::getProjectBpm (projectWith (12), 111.0), 30.0);
    EXPECT_DOUBLE_EQ (UI::getProjectBpm (projectWith (96.5), 111.0), 96.5);
    // Zero and negative tempos count as missing and give the fallback of 111. They are not raised
    // to the lower limit of 30 as 12 is.
    EXPECT_DOUBLE_EQ (UI::getProjectBpm (projectWith (0), 111.0), 111.0);
    EXPECT_DOUBLE_EQ (UI::getProjectBpm (projectWith (-5), 111.0), 111.0);
    EXPECT_DOUBLE_EQ (UI::getProjectBpm (projectWith ({}), 111.0), 111.0);
    // Here even the GENERATION node is absent, and the fallback must still come back.
    EXPECT_DOUBLE_EQ (UI::getProjectBpm (juce::ValueTree ("PROJECT"), 95.0), 95.0);
}
} // namespace
