/*
 * Sorts takes, finds them by number and makes their ids.
 */
#include "project/TakeRecords.h"

#include <algorithm>

namespace Project
{
void TrackTakes::sortTakes()
{
    std::stable_sort (takes.begin(), takes.end(),
                      [] (const TakeEntry& a, const TakeEntry& b) { return a.takeNumber < b.takeNumber; });
}

const TakeEntry* TrackTakes::findTake (int takeNumber) const
{
    for (auto& take : takes)
        if (take.takeNumber == takeNumber)
            return &take;

    return nullptr;
}

juce::String makeTakeId (int takeNumber)
{
    // Widened to 64 bits before negating, since the lowest int has no positive int counterpart. -5
    // gives "take_-005"; 7 gives "take_007" below.
    if (takeNumber < 0)
        return "take_-" + juce::String (-(juce::int64) takeNumber).paddedLeft ('0', 3);

    return "take_" + juce::String (takeNumber).paddedLeft ('0', 3);
}
} // namespace Project
