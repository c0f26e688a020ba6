#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

namespace hxv
{
constexpr int inputProbeTimeoutMs = 1500;

/** Opens the named input of a device type on a thread of its own, starts and stops it, and
    waits at most the time-out for the answer. A driver that stalls costs the caller the
    time-out only: its thread is abandoned and finishes, or hangs, on its own. Returns an error
    text, empty when the input works. The device is created here, on the caller's thread, so
    the probe thread never touches the device type or anything else of its caller. */
juce::String probeInputDevice (juce::AudioIODeviceType& type, const juce::String& deviceName,
                               int timeoutMs = inputProbeTimeoutMs);
} // namespace hxv
