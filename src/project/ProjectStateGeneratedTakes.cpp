/*
 * Stores a set of alternative takes for one non-audio track, makes take 1 the active one and then
 * brings the tree into line with the map.
 */
#include "project/ProjectState.h"

#include "project/Identifiers.h"
#include "util/ThreadChecks.h"

namespace Project
{
bool ProjectState::setGeneratedTakes (int trackIndex, const juce::String& baseName, std::vector<TakeEntry> takes)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const auto track = getTrack (trackIndex);

    if (! track.isValid() || isAudioTrackIndex (trackIndex) || takes.size() < 2)
        return false;

    TrackTakes entry;
    entry.baseName = baseName;
    entry.displayName = track.getProperty (IDs::name).toString();
    entry.activeTakeNumber = 1;

    // Numbers follow position, replacing whatever the caller supplied: three takes become 1, 2 and
    // 3, so activeTakeNumber 1 names an entry that exists.
    for (size_t i = 0; i < takes.size(); ++i)
        takes[i].takeNumber = (int) i + 1;

    entry.takes = std::move (takes);
    takeMap[trackIndex] = std::move (entry);
    syncTakeMapToTree();
    return true;
}
} // namespace Project
