/*
 * Works out how far the sound lags behind the transport and where the playhead therefore stands in
 * beats. updatePlayheadLatency stores the delay, which getPlayheadBeats takes off the position
 * while the transport runs.
 */
#include "engine/AudioEngine.h"

// Latency and position queries; any thread unless noted.
namespace hxv
{
double AudioEngine::getPlayheadLatency() const noexcept
{
    // An override of zero or more is returned as it is, without the 0.08 s limit; a negative one
    // means there is none.
    return playheadLatencyOverride >= 0.0 ? playheadLatencyOverride : juce::jlimit (0.0, 0.08, playheadLatency.load());
}

double AudioEngine::getPlayheadBeats() const
{
    const auto latency = transport.isRunning() ? getPlayheadLatency() : 0.0;
    // At 120 bpm, 2.0 s with a latency of 0.05 s gives 2 * 1.95 = 3.9 beats.
    const auto beats = juce::jmax (transport.getBpm(), 30.0) / 60.0 * (playback.getCurrentPosition() - latency);
    return beats > 0.0 ? beats : 0.0;
}

double AudioEngine::getTotalLatencyMs() const noexcept
{
    const auto rate = sampleRate.load() > 0.0 ? sampleRate.load() : 44100.0;
    return (getInputLatencySamples() + getOutputLatencySamples()) / rate * 1000.0;
}

// Message thread.
juce::StringArray AudioEngine::getInputChannelNames() const
{
    if (audioInputs.getSeparateInput().isActive())
        return audioInputs.getSeparateInput().getInputChannelNames();
    if (deviceManager != nullptr)
        if (auto* device = deviceManager->getCurrentAudioDevice())
            return device->getInputChannelNames();
    return {};
}

void AudioEngine::updatePlayheadLatency (int b, double x) noexcept
{
    double latency = 0.0;
    if (x > 0.0 && b > 0)
    {
        latency = b / x;
        const auto output = deviceOutputLatency.load();
        if (output > 0 && output / x <= 0.25)
            latency += output / x;
    }
    playheadLatency.store (juce::jlimit (0.0, 0.08, latency));
}
} // namespace hxv
