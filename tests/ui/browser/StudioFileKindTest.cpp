/*
 * Runs a table of paths through classifyStudioFile against one base folder and compares each
 * result with a bare number, which ties the numeric values of the kinds to the rules that pick
 * them.
 */
#include "ui/browser/StudioFileKind.h"

#include <gtest/gtest.h>

TEST (StudioFileKind, FoldersDecideBeforeNames)
{
    const juce::File base ("/tmp/studio");

    struct Case
    {
        juce::File file;
        int kind;
    };

    // beat_master.wav shows the precedence: 2 by its name directly in the base, 4 under stems, 5
    // under imports. In exports/takes the folder nearest the base wins, so the result is 2 and not
    // 4.
    const Case cases[] = {
        { base.getChildFile ("song.hxv"), 1 },
        { base.getChildFile ("song.MID"), 3 },
        { base.getChildFile ("notes.txt"), 0 },
        { base.getChildFile ("beat_master.wav"), 2 },
        { base.getChildFile ("beat_Live_Mix.flac"), 2 },
        { base.getChildFile ("beat_comp_master.wav"), 2 },
        { base.getChildFile ("a_mixdown_v2.wav"), 2 },
        { base.getChildFile ("bass_stem.wav"), 4 },
        { base.getChildFile ("vox_take3.wav"), 4 },
        { base.getChildFile ("drums.wav"), 5 },
        { base.getChildFile ("exports/drums.wav"), 2 },
        { base.getChildFile ("stems/beat_master.wav"), 4 },
        { base.getChildFile ("imports/beat_master.wav"), 5 },
        { base.getChildFile ("song/recordings/deep/beat_master.wav"), 5 }, // the first matching folder
        { base.getChildFile ("exports/takes/drums.wav"), 2 },
        { juce::File ("/elsewhere/exports/drums.wav"), 2 },                // outside: its own folder
        { juce::File ("/elsewhere/exports/more/drums.wav"), 5 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (classifyStudioFile (c.file, base), c.kind) << c.file.getFullPathName();
}
