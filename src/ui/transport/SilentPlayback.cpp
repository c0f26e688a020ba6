#include "ui/transport/SilentPlayback.h"

#include "engine/AudioEngine.h"

bool playbackIsSilent (hxv::AudioEngine& engine)
{
    // An engine never started on a device is pulled by whoever prepared it (a render, a test).
    if (! engine.getDevice().hasNoOutputDevice ())
        return false;

    const auto* devices = engine.getDevice().getDeviceManager ();
    return devices == nullptr || devices->getCurrentAudioDevice() == nullptr;
}

juce::String silentPlaybackText() { return "No audio device - nothing can be heard"; }

juce::String noRecordingDeviceText()
{
    return "No device can record - open Audio Settings";
}

juce::String noTestToneDeviceText() { return "No output device - open Audio Settings"; }
