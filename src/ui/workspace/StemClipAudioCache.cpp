/*
 * Keeps one audio buffer per clip key together with a text naming its source, so a lookup with
 * another source misses. A caller tries find first and calls store after a miss; levelsFor then
 * fills in the entry's levels on demand. Both maps share the clip key, and lastUse decides which
 * file entry goes first.
 */
#include "ui/workspace/StemClipAudioCache.h"

#include "engine/core/LevelMeter.h"
#include "util/ThreadChecks.h"

juce::String StemClipAudioCache::sourceOfBuffer (const juce::AudioBuffer<float>* buffer)
{
    // The address can serve as identity while the entry holds that buffer, because a living
    // buffer's address is not given to another.
    return "engine:" + juce::String::toHexString ((juce::pointer_sized_int) buffer);
}

juce::String StemClipAudioCache::sourceOfFile (const juce::File& file)
{
    return "file:" + file.getFullPathName() + "|" + juce::String (file.getSize()) + "|"
           + juce::String (file.getLastModificationTime().toMilliseconds());
}

const StemClipAudioCache::Entry* StemClipAudioCache::find (const juce::String& clipKey, const juce::String& source) const
{
    const auto found = entries.find (clipKey);
    return found != entries.end() && found->second.source == source ? &found->second : nullptr;
}

const StemClipAudioCache::Entry& StemClipAudioCache::store (const juce::String& clipKey, const juce::String& source,
                                                            std::shared_ptr<const juce::AudioBuffer<float>> buffer,
                                                            double sampleRate)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto& entry = entries[clipKey];
    // The levels start empty, so replaced audio is measured again.
    entry = Entry{ source, std::move (buffer), sampleRate, std::nullopt };
    lastUse[clipKey] = ++useCounter;

    if (!source.startsWith ("file:"))
        return entry;

    // Drop the least recently stored file entries beyond the limit, never the one just stored.
    for (;;)
    {
        size_t files = 0;
        juce::String oldest;
        juce::uint64 oldestUse = ~(juce::uint64) 0;

        for (const auto& [key, e] : entries)
        {
            if (!e.source.startsWith ("file:"))
                continue;

            ++files;

            // The key just stored is passed over, so oldest stays empty when no other file entry
            // exists, and that ends the loop too.
            if (key != clipKey && lastUse[key] < oldestUse)
            {
                oldestUse = lastUse[key];
                oldest = key;
            }
        }

        if (files <= maxFileEntries || oldest.isEmpty())
            break;

        entries.erase (oldest);
        lastUse.erase (oldest);
    }

    return entries[clipKey];
}

StemClipAudioCache::Levels StemClipAudioCache::levelsFor (const juce::String& clipKey,
                                                          const std::shared_ptr<const juce::AudioBuffer<float>>& buffer,
                                                          double sampleRate)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (buffer == nullptr || buffer->getNumSamples() < 1)
        return {};

    auto found = entries.find (clipKey);

    if (found != entries.end() && found->second.buffer == buffer && found->second.levels.has_value())
        return *found->second.levels;

    ++measures;
    const auto measured = hxv::measureBufferLevels (*buffer, sampleRate, -18.0f, -3.0f, 24.0f, -65.0f);
    const Levels levels{ measured.loudnessDb, measured.peakDb };

    // Levels are kept when the entry holds this very buffer. For another buffer the result is
    // returned without being stored, so the next call measures again.
    if (found != entries.end() && found->second.buffer == buffer)
        found->second.levels = levels;

    return levels;
}
