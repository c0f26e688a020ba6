#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <optional>

namespace hxv
{
/** Input devices whose capture probe failed, keyed by lower-cased name. A failed device is not
    probed again for 10 s, so a stalled driver costs the message thread one probe, not one per
    attempt. Not synchronised: the engine holds its input-text lock around every call. */
class InputCooldowns
{
public:
    static constexpr juce::int64 cooldownMs = 10000;

    struct InputFailure
    {
        juce::int64 timeMs = 0;
        juce::String text;
    };

    /** While the device cools down: its failure text with the seconds left. An entry that is
        10 s old or more (or from a clock that went back) is forgotten. */
    std::optional<juce::String> checkCooldown (const juce::String& deviceName, juce::int64 nowMs);
    /** True while the device failed less than 10 s ago; changes nothing. */
    bool isCoolingDown (const juce::String& deviceName, juce::int64 nowMs) const;

    void recordFailure (const juce::String& deviceName, juce::int64 nowMs, const juce::String& text);
    void forget (const juce::String& deviceName);
    void clear() { failures.clear(); }
    bool isEmpty() const noexcept { return failures.empty(); }

    /** Whole seconds left, a started second counting as one: 10 right after the failure, 1 at
        the end. */
    static int secondsLeft (juce::int64 elapsedMs) noexcept;

private:
    static juce::String keyFor (const juce::String& deviceName) { return deviceName.toLowerCase(); }

    std::map<juce::String, InputFailure> failures;
};
} // namespace hxv
