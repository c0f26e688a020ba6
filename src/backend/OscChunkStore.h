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
};

/** Reassembles chunked replies. Bounded: at most 512 parts a message and 32 unfinished messages,
    and a message idle for more than 15 s is dropped when another part arrives, so a stray or
    hostile datagram cannot make the store allocate without limit. Message thread only. */
class OscChunkStore
{
public:
    static constexpr int maxParts = 512;
    static constexpr size_t maxMessages = 32;
    static constexpr juce::int64 staleAfterMs = 15000;

    /** With replaceRepeatedParts a part that arrives again replaces the stored text; otherwise
        it is ignored. */
    explicit OscChunkStore (bool replaceRepeatedParts = false) : replaceRepeats (replaceRepeatedParts) {}

    /** Adds one part; returns the joined message when this part completes it. A part whose count
        or index is out of range is dropped. */
    std::optional<juce::String> addPart (const std::string& key, int index, int count, const juce::String& text,
                                         juce::int64 nowMs);

    size_t size() const noexcept { return buffers.size(); }
    bool contains (const std::string& key) const { return buffers.count (key) > 0; }

private:
    void evictStale (const std::string& keep, juce::int64 nowMs);
    void evictOldest();

    std::unordered_map<std::string, OscChunkBuffer> buffers;
    juce::uint64 chunkSequence = 0;
    bool replaceRepeats;
};
