#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <memory>

namespace hxv
{
/** Closes the manager's audio device on a thread of its own and waits at most budgetMs for it;
    message thread. Returns true when the close ended in time.

    A driver that does not return makes the close late: takeManager then hands the manager over,
    and it is kept until its close has ended and deleted on the message thread. The message thread
    may still be delivering the manager's last change message, so a manager deleted on the closing
    thread could be freed under it. Managers still closing when the application shuts down are
    left to the process. */
bool closeDeviceWithin (juce::AudioDeviceManager& manager,
                        int budgetMs,
                        const std::function<std::unique_ptr<juce::AudioDeviceManager>()>& takeManager);
} // namespace hxv
