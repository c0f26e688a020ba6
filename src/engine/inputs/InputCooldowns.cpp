/*
 * Remembers when each input device last failed and why, and answers with that text for the next 10
 * s; recordFailure replaces the older entry, so a repeated failure starts the wait afresh.
 */
#include "engine/inputs/InputCooldowns.h"

namespace hxv
{
std::optional<juce::String> InputCooldowns::checkCooldown (const juce::String& deviceName, juce::int64 nowMs)
{
    const auto found = failures.find (keyFor (deviceName));
    if (found == failures.end())
        return std::nullopt;

    const auto elapsed = nowMs - found->second.timeMs;
    if (elapsed >= 0 && elapsed < cooldownMs)
        return found->second.text + " (cooldown " + juce::String (secondsLeft (elapsed)) + "s; retry via Audio Settings)";

    failures.erase (found);
    return std::nullopt;
}

bool InputCooldowns::isCoolingDown (const juce::String& deviceName, juce::int64 nowMs) const
{
    const auto found = failures.find (keyFor (deviceName));
    if (found == failures.end())
        return false;

    const auto elapsed = nowMs - found->second.timeMs;
    return elapsed >= 0 && elapsed < cooldownMs;
}

void InputCooldowns::recordFailure (const juce::String& deviceName, juce::int64 nowMs, const juce::String& text)
{
    failures[keyFor (deviceName)] = { nowMs, text };
}

void InputCooldowns::forget (const juce::String& deviceName) { failures.erase (keyFor (deviceName)); }

// Adding 999 before the division rounds up: 1 ms after the failure 10998 / 1000 gives 10, and at
// 9999 ms 1000 / 1000 gives 1. The floor of 1 covers an elapsed time past the cooldown.
int InputCooldowns::secondsLeft (juce::int64 elapsedMs) noexcept
{
    return (int) juce::jmax ((juce::int64) 1, (cooldownMs + 999 - elapsedMs) / 1000);
}
} // namespace hxv
