/*
 * Collects the parts of a reply under its key and returns the joined text once the last missing
 * part arrives. Control runs through addPart: it checks the part, drops stale messages, finds or
 * creates the buffer, makes room, stores the text and finally joins. totalBytes is the sum of
 * storedBytes over the buffers, so code that changes or removes a buffer must adjust both
 * together.
 */
#include "backend/OscChunkStore.h"

#include "util/ThreadChecks.h"

namespace
{
size_t bytesOf (const juce::String& text)
{
    return text.getNumBytesAsUTF8();
}
} // namespace

std::optional<juce::String> OscChunkStore::addPart (const std::string& key, int index, int count,
                                                    const juce::String& text, juce::int64 nowMs)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Checked before anything is allocated, as count sizes the arrays below. A count of 3 accepts
    // indexes 0, 1 and 2.
    if (key.empty() || count < 1 || count > maxParts || index < 0 || index >= count)
        return std::nullopt;

    const auto partBytes = bytesOf (text);

    // Refused before the eviction below, so an impossible part does not push out other messages.
    if (partBytes > maxStoredBytes)
    {
        juce::Logger::writeToLog ("Dropped a reply part larger than the chunk store holds: " + juce::String (key));
        return std::nullopt;
    }

    evictStale (key, nowMs);

    auto found = buffers.find (key);

    if (found == buffers.end())
    {
        // The key is not in the map here, so every entry is a candidate. The loop leaves at most
        // 31, and the new one makes 32.
        while (buffers.size() >= maxMessages && evictOldest (key, "too many unfinished replies"))
        {
        }

        found = buffers.emplace (key, OscChunkBuffer {}).first;
    }

    auto& buffer = found->second;

    // A new part count means a new series under the same id: the parts so far are discarded.
    if (buffer.expectedParts != count || (int) buffer.receivedFlags.size() != count)
    {
        totalBytes -= buffer.storedBytes;
        buffer.storedBytes = 0;
        buffer.expectedParts = count;
        buffer.receivedParts = 0;
        buffer.parts.clearQuick();

        // Filled with empty strings because StringArray::set appends when the index is past the
        // end, which would misplace parts that arrive out of order.
        for (int i = 0; i < count; ++i)
            buffer.parts.add ({});

        buffer.receivedFlags.assign ((size_t) count, 0);
    }

    buffer.lastUpdateMs = nowMs;
    buffer.sequence = ++chunkSequence;

    // The flag, not the text, marks arrival, since a part may be empty.
    const bool isNew = buffer.receivedFlags[(size_t) index] == 0;

    if (isNew || replaceRepeats)
    {
        const auto replacedBytes = isNew ? 0 : bytesOf (buffer.parts[index]);

        // Older messages give way first; a message that alone passes the bound is no real reply.
        while (totalBytes - replacedBytes + partBytes > maxStoredBytes
               && evictOldest (key, "the unfinished replies passed the byte bound"))
        {
        }

        if (totalBytes - replacedBytes + partBytes > maxStoredBytes)
        {
            juce::Logger::writeToLog ("Dropped the unfinished reply " + juce::String (key)
                                      + ": its parts passed the chunk store's byte bound");
            erase (found);
            return std::nullopt;
        }

        if (isNew)
        {
            buffer.receivedFlags[(size_t) index] = 1;
            ++buffer.receivedParts;
        }

        buffer.parts.set (index, text);
        buffer.storedBytes = buffer.storedBytes - replacedBytes + partBytes;
        totalBytes = totalBytes - replacedBytes + partBytes;
    }

    if (buffer.receivedParts < buffer.expectedParts)
        return std::nullopt;

    // Joined first, because erase destroys the buffer.
    auto joined = buffer.parts.joinIntoString ({});
    erase (found);
    return joined;
}

void OscChunkStore::erase (std::unordered_map<std::string, OscChunkBuffer>::iterator found)
{
    totalBytes -= found->second.storedBytes;
    buffers.erase (found);
}

void OscChunkStore::evictStale (const std::string& keep, juce::int64 nowMs)
{
    for (auto it = buffers.begin(); it != buffers.end();)
    {
        // A message idle for exactly 15000 ms stays.
        if (it->first != keep && nowMs - it->second.lastUpdateMs > staleAfterMs)
        {
            totalBytes -= it->second.storedBytes;
            it = buffers.erase (it);
        }
        else
        {
            ++it;
        }
    }
}

bool OscChunkStore::evictOldest (const std::string& keep, const char* why)
{
    auto oldest = buffers.end();

    for (auto it = buffers.begin(); it != buffers.end(); ++it)
    {
        if (it->first == keep)
            continue;

        const auto& a = it->second;

        // Updates within the same millisecond are ordered by sequence, which grows with each
        // accepted part.
        if (oldest == buffers.end() || a.lastUpdateMs < oldest->second.lastUpdateMs
            || (a.lastUpdateMs == oldest->second.lastUpdateMs && a.sequence < oldest->second.sequence))
            oldest = it;
    }

    if (oldest == buffers.end())
        return false;

    juce::Logger::writeToLog ("Dropped the unfinished reply " + juce::String (oldest->first) + ": " + why);
    erase (oldest);
    return true;
}
