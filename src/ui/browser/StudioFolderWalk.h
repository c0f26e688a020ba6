#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** How far one walk of the studio folder may go before it stops and says so. */
struct StudioWalkLimits
{
    int maxDepth = 24;            // folders below the studio folder
    int maxEntries = 100000;      // names read, files and folders alike
    int maxMilliseconds = 15000;  // of the scan thread's time
};

/** Walks the studio folder for its files, on the scan thread. A link is followed only when what it
    points at lies inside the studio folder, and each real folder is walked once, so a link to /, to
    a folder outside or back up (`loop -> ..`) neither leaves the folder nor lists a file twice. */
class StudioFolderWalk
{
public:
    enum class Stop
    {
        finished,
        depth,
        count,
        time,
        cancelled
    };

    struct Found
    {
        juce::File file; // the path as walked, through any link inside the studio folder
        juce::int64 modifiedMs = 0, sizeBytes = 0;
    };

    /** Calls found for each file; ends early, saying why, on a limit or when shouldStop turns true. */
    static Stop walk (const juce::File& studioFolder, const StudioWalkLimits& limits,
                      const std::function<bool()>& shouldStop, const std::function<void (const Found&)>& found);

    /** What the panel tells the user of a walk that stopped early; empty for one that finished. */
    static juce::String describe (Stop stop, const StudioWalkLimits& limits);

    /** True when the file, with every link on its path resolved, lies inside the studio folder. A file
        that is gone counts by its folder. */
    static bool isInside (const juce::File& studioFolder, const juce::File& file);
};
