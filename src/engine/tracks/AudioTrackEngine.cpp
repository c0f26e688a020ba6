#include "engine/tracks/AudioTrackEngine.h"

namespace hxv
{
void AudioTrackEngine::prepareToPlay (double sampleRate, int blockSize)
{
    preparedRate = sampleRate;
    preparedBlockSize = blockSize;
}

float AudioTrackEngine::renderBlock (const RenderContext&, juce::AudioBuffer<float>&, int) { return 0.0f; }

void AudioTrackEngine::renderMetronome (const RenderContext&, juce::AudioBuffer<float>&, int)
{
    clickResetRequest.exchange (false);
}

bool AudioTrackEngine::hasActiveSend (int) const noexcept { return false; }

double AudioTrackEngine::getContentLength (double, double) const { return 0.0; }

void AudioTrackEngine::setTrackMute (int, bool) {}

void AudioTrackEngine::setTrackSolo (int, bool) {}

std::vector<AudioTrackRangeEntry> AudioTrackEngine::listTracksInBeatRange (double, double, double) const
{
    return {};
}

bool AudioTrackEngine::startRecording (const juce::File&, double, double, double, int)
{
    // No armed track can exist yet.
    return false;
}

std::vector<RecordedTake> AudioTrackEngine::stopRecording (bool) { return {}; }
} // namespace hxv
