/*
 * Splits a song of a given length into consecutive named sections and reads a project's tempo. A
 * cursor hands out bars from 1 upward, trimming or dropping whatever runs past the end, so the
 * plan has no gaps or overlaps. Three length bands, up to 16, up to 48 and longer, each work out
 * their own section lengths first.
 */
#include "ui/arrangement/SongSections.h"

#include "project/Identifiers.h"

namespace UI
{
namespace
{
struct SectionCursor
{
    std::vector<SongSection>& sections;
    int songBars;
    int next = 1;

    void append (const char* name, const char* kind, int length)
    {
        // A zero or negative length is how callers leave a section out, such as an Outro of n - 12
        // in a 10-bar song.
        if (length <= 0 || next > songBars)
            return;

        const int end = juce::jmin (next + length - 1, songBars);
        sections.push_back ({ name, next, end, kind });
        next = end + 1;
    }

    // Appends from the cursor up to lastBar at most.
    void appendUpTo (const char* name, const char* kind, int length, int lastBar)
    {
        append (name, kind, juce::jmin (length, lastBar - next + 1));
    }
};
} // namespace

std::vector<SongSection> buildDefaultSongSections (int songBars)
{
    const int n = songBars < 5 ? 4 : songBars;
    std::vector<SongSection> sections;
    SectionCursor cursor { sections, n };

    if (n <= 16)
    {
        cursor.append ("Intro", "intro", 4);
        cursor.append ("Verse 1", "verse", 4);
        cursor.append ("Chorus 1", "chorus", 4);
        cursor.append ("Outro", "outro", n - 12);
    }
    else if (n <= 48)
    {
        // For n = 32: outroStart 29, x 20, verse 4, chorus 8, giving Intro 1-4, Verse 5-8, Chorus
        // 9-16, Bridge 17-20, Chorus 2 21-28, Outro 29-32.
        const int outroStart = juce::jmax (n - 3, 8);
        const int bridge = n > 23 ? 4 : 0;
        const int x = juce::jmax (juce::jmax (outroStart - 5, 8) - bridge, 8);
        const int verse = juce::jmax ((x / 12) * 4, 4);
        const int chorus = juce::jmax (((x - verse) / 8) * 4, 4);
        const int lastBeforeOutro = outroStart - 1;

        cursor.append ("Intro", "intro", 4);

        if (5 < outroStart)
        {
            cursor.appendUpTo ("Verse 1", "verse", verse, lastBeforeOutro);

            if (cursor.next < outroStart)
                cursor.appendUpTo ("Chorus 1", "chorus", chorus, lastBeforeOutro);
        }

        if (n > 23 && cursor.next < outroStart)
            cursor.appendUpTo ("Bridge", "bridge", 4, lastBeforeOutro);

        if (cursor.next < outroStart)
            cursor.appendUpTo ("Chorus 2", "chorus", outroStart - cursor.next, lastBeforeOutro);

        if (outroStart <= n)
        {
            cursor.next = juce::jmax (cursor.next, outroStart);
            cursor.append ("Outro", "outro", n - outroStart + 1);
        }
    }
    else
    {
        const int solo = n > 51 ? 8 : 0;
        // The 20 covers the fixed Intro, Pre-Chorus, Bridge and a 4-bar Outro. For n = 100: k 72,
        // a 12, b 8, f 28, so the Final Chorus ends at bar 96.
        const int k = juce::jmax (n - solo - 20, 16);
        const int a = juce::jmax ((k * 22 / 400) * 4, 8);
        const int b = juce::jmax ((k * 16 / 400) * 4, 8);
        const int f = juce::jmax (k - 3 * a - b, 8);

        cursor.append ("Intro", "intro", 4);
        cursor.append ("Verse 1", "verse", a);
        cursor.append ("Pre-Chorus", "pre_chorus", 4);
        cursor.append ("Chorus 1", "chorus", a);
        cursor.append ("Verse 2", "verse", a);
        cursor.append ("Chorus 2", "chorus", b);
        cursor.append ("Bridge", "bridge", 8);
        cursor.append ("Solo", "solo", solo);
        cursor.append ("Final Chorus", "chorus", f);
        cursor.append ("Outro", "outro", n - cursor.next + 1);
    }

    return sections;
}

double getProjectBpm (const juce::ValueTree& projectTree, double fallback)
{
    const auto generation = projectTree.getChildWithName (Project::IDs::GENERATION);
    // A missing node also reads as 0.0, and the fallback is returned unclamped.
    const double stored = generation.getProperty (Project::IDs::bpm, 0.0);
    return stored > 0.0 ? juce::jlimit (30.0, 300.0, stored) : fallback;
}
} // namespace UI
