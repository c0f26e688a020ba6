#include "engine/inputs/IndependentAudioInput.h"

namespace hxv
{
bool isBluetoothHandsFreeName (const juce::String& name)
{
    if (name.isEmpty())
        return false;

    static const char* const words[] = { "bluetooth", "hands-free", "ag audio", "hfp",       "a2dp",
                                         "bthhfenum", "airpods",    "galaxy buds", "pixel buds", "earbuds",
                                         "sony wh-",  "sony wf-",   "bose qc",   "bose nc",   "jabra",
                                         "headset (", "bluez" };
    const auto lower = name.toLowerCase();

    for (const auto* word : words)
        if (lower.contains (word))
            return true;

    return false;
}

std::vector<CaptureDeviceInfo> IndependentAudioInput::enumerateDevices (const juce::StringArray&) { return {}; }

juce::String IndependentAudioInput::start (const juce::String& id)
{
    stop();
    const juce::String error = "Capture device not found: " + id;
    setStatusText (error);
    return error;
}

void IndependentAudioInput::stop()
{
    const juce::ScopedLock sl (lock);
    deviceId.clear();
    deviceName.clear();
}

int IndependentAudioInput::readBlock (juce::AudioBuffer<float>&, int, double) noexcept { return 0; }

int IndependentAudioInput::getLatencySamples (double) const noexcept { return 0; }

juce::String IndependentAudioInput::getDeviceId() const
{
    const juce::ScopedLock sl (lock);
    return deviceId;
}

juce::String IndependentAudioInput::getDeviceName() const
{
    const juce::ScopedLock sl (lock);
    return deviceName;
}

juce::String IndependentAudioInput::getStatusText() const
{
    const juce::ScopedLock sl (lock);
    return statusText;
}

void IndependentAudioInput::setStatusText (const juce::String& text)
{
    const juce::ScopedLock sl (lock);
    statusText = text;
}
} // namespace hxv
