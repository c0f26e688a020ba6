#include "engine/tracks/AudioTrackNode.h"

namespace hxv
{
AudioTrackEngine::TrackNode::TrackNode (int trackId) : id (trackId)
{
    for (auto& meter : meters)
        meter.store (0.0f);
}

juce::String AudioTrackEngine::TrackNode::getName() const
{
    const EngineSpinLock::ScopedLock sl (nameLock);
    return name;
}

void AudioTrackEngine::TrackNode::setName (const juce::String& newName)
{
    // The copy is made before the lock, so the lock only covers the pointer exchange of the string.
    juce::String copy (newName);
    {
        const EngineSpinLock::ScopedLock sl (nameLock);
        std::swap (name, copy);
    }

    const auto lower = newName.toLowerCase();
    bool vocal = false;
    for (const char* word : { "vocal", "vox", "voice", "sing", "lead", "mic" })
        vocal = vocal || lower.contains (word);
    isVocal.store (vocal);
}

void AudioTrackEngine::TrackNode::setMeters (int from, int count, float value) noexcept
{
    for (int i = from; i < from + count && i < AudioTrackMeters::count; ++i)
        meters[(size_t) i].store (value, std::memory_order_relaxed);
}
} // namespace hxv
