/*
 * Turns requested loop bounds and tempos into values within range, held in atomics that the loop
 * test and the rate calculation read back.
 */
#include "engine/transport/Transport.h"

#include <juce_core/juce_core.h>

namespace hxv
{
namespace
{
// A position this close to the loop's end counts as past it, so a play started there loops.
constexpr double outsideLoop = 0.01;
} // namespace

void Transport::setLoopRegion (double start, double end) noexcept
{
    if (start < 0.0 || end < 0.0 || start >= end)
        start = end = -1.0;

    loopStart.store (start);
    loopEnd.store (end);
}

bool Transport::hasValidLoopRegion() const noexcept
{
    const auto start = loopStart.load();
    return start >= 0.0 && start < loopEnd.load();
}

bool Transport::isOutsideActiveLoop (double seconds) const noexcept
{
    if (! loopEnabled.load() || ! hasValidLoopRegion())
        return false;

    // Both edges shift earlier: with a loop from 2 to 4, 1.995 still counts as inside while 3.995
    // is already outside.
    return seconds < loopStart.load() - outsideLoop || seconds >= loopEnd.load() - outsideLoop;
}

void Transport::setBpm (double newBpm) noexcept
{
    bpm.store (newBpm > 0.0 ? juce::jlimit (30.0, 300.0, newBpm) : 120.0);
    // The rate is relative to the tempo, so one worked out against the old tempo no longer holds.
    playbackRate.store (1.0);
}

double Transport::setPlaybackTempo (double targetTempo, double base) noexcept
{
    if (bpm.load() > 0.0)
        base = bpm.load();

    // At 120, a target of 90 gives 0.75; 300 gives 2.5, cut to 2.
    const auto rate = juce::jlimit (0.5, 2.0, juce::jlimit (30.0, 300.0, targetTempo) / base);
    playbackRate.store (rate);
    return rate;
}
} // namespace hxv
