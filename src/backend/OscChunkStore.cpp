#include "backend/OscChunkStore.h"

std::optional<juce::String> OscChunkStore::addPart (const std::string& key, int index, int count,
                                                    const juce::String& text, juce::int64 nowMs)
{
    if (key.empty() || count < 1 || count > maxParts || index < 0 || index >= count)
        return std::nullopt;

    evictStale (key, nowMs);

    auto found = buffers.find (key);

    if (found == buffers.end())
    {
        while (buffers.size() >= maxMessages)
            evictOldest();

        found = buffers.emplace (key, OscChunkBuffer {}).first;
    }

    auto& buffer = found->second;

    // A new part count means a new series under the same id: the parts so far are discarded.
    if (buffer.expectedParts != count || (int) buffer.receivedFlags.size() != count)
    {
        buffer.expectedParts = count;
        buffer.receivedParts = 0;
        buffer.parts.clearQuick();

        for (int i = 0; i < count; ++i)
            buffer.parts.add ({});

        buffer.receivedFlags.assign ((size_t) count, 0);
    }

    buffer.lastUpdateMs = nowMs;
    buffer.sequence = ++chunkSequence;

    if (buffer.receivedFlags[(size_t) index] == 0)
    {
        buffer.receivedFlags[(size_t) index] = 1;
        ++buffer.receivedParts;
        buffer.parts.set (index, text);
    }
    else if (replaceRepeats)
    {
        buffer.parts.set (index, text);
    }

    if (buffer.receivedParts < buffer.expectedParts)
        return std::nullopt;

    auto joined = buffer.parts.joinIntoString ({});
    buffers.erase (found);
    return joined;
}

void OscChunkStore::evictStale (const std::string& keep, juce::int64 nowMs)
{
    for (auto it = buffers.begin(); it != buffers.end();)
    {
        if (it->first != keep && nowMs - it->second.lastUpdateMs > staleAfterMs)
            it = buffers.erase (it);
        else
            ++it;
    }
}

void OscChunkStore::evictOldest()
{
    auto oldest = buffers.begin();

    for (auto it = buffers.begin(); it != buffers.end(); ++it)
    {
        const auto& a = it->second;
        const auto& b = oldest->second;

        if (a.lastUpdateMs < b.lastUpdateMs || (a.lastUpdateMs == b.lastUpdateMs && a.sequence < b.sequence))
            oldest = it;
    }

    if (oldest != buffers.end())
        buffers.erase (oldest);
}
