#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <map>
#include <memory>
#include <optional>

/** Decoded stem clip audio and its levels, one entry per clip.

    A refresh of the stem inspector asks for a clip's audio and levels each time; a file may hold
    ten minutes of audio, so each is decoded and measured once. An entry is known by what it came
    from: the engine's buffer (by identity), or the file (full path, size and modification time),
    and is replaced as soon as that changes. Message thread only. */
class StemClipAudioCache
{
public:
    struct Levels
    {
        float loudnessDb = -120.0f, peakDb = -120.0f;
    };

    struct Entry
    {
        juce::String source;
        std::shared_ptr<const juce::AudioBuffer<float>> buffer;
        double sampleRate = 44100.0;
        std::optional<Levels> levels;
    };

    /** Decoded file entries kept at most; engine buffers are shared, so they cost nothing here. */
    static constexpr size_t maxFileEntries = 4;

    static juce::String sourceOfBuffer (const juce::AudioBuffer<float>* buffer);
    static juce::String sourceOfFile (const juce::File& file);

    /** The clip's entry when it came from this source, else null. */
    const Entry* find (const juce::String& clipKey, const juce::String& source) const;
    /** Stores the clip's audio, replacing what it held; the oldest file entry goes past the limit. */
    const Entry& store (const juce::String& clipKey, const juce::String& source,
                        std::shared_ptr<const juce::AudioBuffer<float>> buffer, double sampleRate);
    /** The levels of the clip's entry for this buffer, measured on first use. */
    Levels levelsFor (const juce::String& clipKey, const std::shared_ptr<const juce::AudioBuffer<float>>& buffer,
                      double sampleRate);

    void forget (const juce::String& clipKey) { entries.erase (clipKey); }
    void clear() { entries.clear(); }
    size_t size() const noexcept { return entries.size(); }
    /** How many times audio was measured; tests read it. */
    int getMeasureCount() const noexcept { return measures; }

private:
    std::map<juce::String, Entry> entries;
    std::map<juce::String, juce::uint64> lastUse;
    juce::uint64 useCounter = 0;
    int measures = 0;
};
