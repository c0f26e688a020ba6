#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

/** One unfinished message that the backend sent in parts. */
struct OscChunkBuffer
{
    int expectedParts = 0;
    int receivedParts = 0;
    juce::StringArray parts;
    std::vector<juce::uint8> receivedFlags;
    juce::int64 lastUpdateMs = 0;
    juce::uint64 sequence = 0;
    size_t storedBytes = 0; // of the parts' text
};

/** Reassembles chunked replies. Bounded: at most 512 parts a message, 32 unfinished messages and
    8 MiB of part text in all (the backend sends a reply of at most 512 parts of 8000 bytes), and a
    message idle for more than 15 s is dropped when another part arrives, so a stray or hostile
    datagram cannot make the store allocate without limit. A part that would pass the byte bound
    first drops the least recently updated other messages, and then, if it still does not fit, its
    own message; each drop is logged. Message thread only. */
class OscChunkStore
{
public:
    static constexpr int maxParts = 512;
    static constexpr size_t maxMessages = 32;
    static constexpr juce::int64 staleAfterMs = 15000;
    static constexpr size_t maxStoredBytes = 8 * 1024 * 1024;

    /** With replaceRepeatedParts a part that arrives again replaces the stored text; otherwise
        it is ignored. */
    explicit OscChunkStore (bool replaceRepeatedParts = false) : replaceRepeats (replaceRepeatedParts) {}

    /** Adds one part; returns the joined message when this part completes it. A part whose count
        or index is out of range is dropped. */
    std::optional<juce::String> addPart (const std::string& key, int index, int count, const juce::String& text,
                                         juce::int64 nowMs);

    size_t size() const noexcept { return buffers.size(); }
    /** The text of every stored part, in bytes. */
    size_t storedBytes() const noexcept { return totalBytes; }
    bool contains (const std::string& key) const { return buffers.count (key) > 0; }

private:
    void evictStale (const std::string& keep, juce::int64 nowMs);
    /** Drops the least recently updated message other than `keep`; false when there is none. */
    bool evictOldest (const std::string& keep, const char* why);
    void erase (std::unordered_map<std::string, OscChunkBuffer>::iterator found);

    std::unordered_map<std::string, OscChunkBuffer> buffers;
    juce::uint64 chunkSequence = 0;
    size_t totalBytes = 0;
    bool replaceRepeats;
};
