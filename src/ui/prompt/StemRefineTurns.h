#pragma once

/*  The stem refine turns the prompt panel has asked the agent for.

    What it owns: each turn's stem by its request id (a few dozen at most), and the last stem asked
    about, which a reply without a known id may still be meant for until another message is sent.

    Threads: the message thread only.
*/

#include <juce_core/juce_core.h>

#include <string>
#include <unordered_map>

/** One stem to refine, passed by value from the main component to the panel and back. */
struct StemRefineContext
{
    int trackIndex = -1;
    int audioTrackId = -1;
    int clipIndex = -1;
    juce::String stemName;
    juce::String role;
    int startBar = 1;
    int barCount = 16;
    float loudnessLufs = -120.0f;
    float peakDbfs = -120.0f;
    juce::String conditioningMode;
    juce::String genre;
    int bpm = 0;
    juce::String key, scale, songPrompt, sectionMap, activeTracks, direction;
};

class StemRefineTurns
{
public:
    StemRefineTurns() = default;

    /** Keeps the stem of a turn just sent and makes it the pending one. */
    void start (const juce::String& requestId, const StemRefineContext& context);
    /** The stem of a turn by its request id; null for other turns. */
    const StemRefineContext* find (const juce::String& requestId) const;
    /** A turn that ended, by its request id. */
    void forget (const juce::String& requestId);
    /** A plain message was sent: a later reply is no longer about the last stem. */
    void clearPending() noexcept { pending = false; }
    /** The chat was rebuilt: no turn is waited for. */
    void clear();

    bool isPending() const noexcept { return pending; }
    const StemRefineContext& getPending() const noexcept { return last; }

private:
    std::unordered_map<std::string, StemRefineContext> byRequestId;
    StemRefineContext last;
    bool pending = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StemRefineTurns)
};
