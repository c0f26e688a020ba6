/*
 * Stateless helpers for an audio input: one turns a track's settings into a channel count, the
 * other words a status text from a device name and a latency.
 */
#include "ui/arrangement/AudioInputRequest.h"

#include "project/Identifiers.h"

namespace IDs = Project::IDs;

namespace UI
{
namespace
{
constexpr int mostInputChannels = 16;
}

int requiredInputChannelsFor (const juce::ValueTree& track)
{
    if (! track.isValid())
        return 1;

    // Clamped before adding, so hand-edited project data cannot overflow the count.
    const int channel = juce::jlimit (0, mostInputChannels, (int) track.getProperty (IDs::inputChannel, 0));
    const bool stereo = track.getProperty (IDs::stereoInput, false);
    // A stereo track on channel 2 needs 2 + 2 = 4; on channel 15 the sum of 17 is cut to 16.
    return juce::jmin (mostInputChannels, channel + (stereo ? 2 : 1));
}

juce::String formatAudioInputReady (const juce::String& deviceName, double latencyMs)
{
    juce::String text ("Audio input ready");

    if (deviceName.isNotEmpty())
        text << ": " << deviceName;

    text << " (" << juce::String (latencyMs, 1) << " ms round-trip)";
    return text;
}
} // namespace UI
