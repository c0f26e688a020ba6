#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

namespace UI
{
/** One block of the song plan shown in the arrangement's ruler; bars counted from 1, end inclusive. */
struct SongSection
{
    juce::String name;
    int startBar = 1;
    int endBar = 1;
    juce::String kind;
};

/** The section plan shown when a project holds no song sections. */
std::vector<SongSection> buildDefaultSongSections (int songBars);

/** The project's tempo from its generation node, clamped to 30..300; the fallback when none is stored. */
double getProjectBpm (const juce::ValueTree& projectTree, double fallback);
} // namespace UI
