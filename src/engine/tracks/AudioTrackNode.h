#pragma once

#include "engine/tracks/AudioTrackEngine.h"
#include "engine/tracks/TrackToneFilters.h"

#include <array>

namespace hxv
{
/** The decoded audio of one file, shared (never copied) by every clip entry and snapshot that
    plays it. A mono file fills both channels of the buffer. */
struct AudioTrackEngine::DecodedAudioAsset
{
    std::shared_ptr<juce::AudioBuffer<float>> buffer;
    double sampleRate = 44100.0;
    int lengthSamples = 0;
    int numChannels = 2;
};

/** One element of a track's clip list. Only lastGain changes inside a published list: the audio
    thread writes it, so it is an atomic that copies by value. */
struct AudioTrackEngine::ClipEntry
{
    ClipEntry() = default;
    ClipEntry (const ClipEntry& other) { *this = other; }
    ClipEntry& operator= (const ClipEntry& other)
    {
        info = other.info;
        asset = other.asset;
        gainCell = other.gainCell;
        lastGain.store (other.lastGain.load());
        return *this;
    }

    AudioClipInfo info;
    std::shared_ptr<DecodedAudioAsset> asset;
    std::shared_ptr<std::atomic<float>> gainCell; // clip gain in dB, written by the gain setters
    std::atomic<float> lastGain { -1.0f };
};

/**
    One audio track. Settings are single words written by the message thread and read once per
    block by the audio thread; the name, the clip list and the chain each sit behind their own
    spin lock. The render state belongs to whoever renders (the audio thread, or an offline render
    while the live output is held back).
*/
struct AudioTrackEngine::TrackNode
{
    using ClipList = std::vector<ClipEntry>;
    using ClipListPtr = std::shared_ptr<ClipList>;

    explicit TrackNode (int trackId);

    juce::String getName() const;
    /** Stores the name and derives isVocal from it. */
    void setName (const juce::String& newName);

    ClipListPtr getClipList() const noexcept { return copyUnder (clipLock, clips); }
    /** Publishes a new list and hands back the one it replaced. */
    ClipListPtr setClipList (ClipListPtr list) noexcept { return swapUnder (clipLock, clips, std::move (list)); }

    std::shared_ptr<TrackFxChain> getFxChain() const noexcept { return copyUnder (chainLock, chain); }
    std::shared_ptr<TrackFxChain> swapFxChain (std::shared_ptr<TrackFxChain> next) noexcept
    {
        return swapUnder (chainLock, chain, std::move (next));
    }

    void setMeters (int from, int count, float value) noexcept;

    const int id;
    std::atomic<float> volume { 0.8f };
    std::atomic<float> pan { 0.0f };
    std::atomic<bool> mute { false }, solo { false }, armed { false };
    std::atomic<float> inputTrimDb { 0.0f };
    std::atomic<float> gainTrimDb { 0.0f };
    std::atomic<bool> phaseInvert { false };
    std::atomic<int> hpfMode { 0 };
    std::atomic<float> hpfCutoffHz { 0.0f };
    std::atomic<float> lpfCutoffHz { 20000.0f };
    std::atomic<int> inputChannel { 0 };
    std::atomic<bool> stereoInput { false };
    std::atomic<int> monitorMode { 1 };
    std::atomic<bool> isVocal { false };
    std::atomic<float> sendA { 0.0f }, sendB { 0.0f };
    std::array<std::atomic<float>, AudioTrackMeters::count> meters {};

    /** Set by a voice reset; the next block clears the render state. */
    std::atomic<bool> resetRequest { false };

    struct RenderState
    {
        juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative> trim { 1.0f };
        double trimRate = 0.0;
        bool clipsSounded = false;
        juce::SmoothedValue<float> gate, left, right, sendA, sendB, phase;
        double smootherRate = 0.0;
        bool smoothersReady = false;
        bool chainProcessed = false;
        RumbleHighPass rumble;
        TrackCutFilter lowCut, highCut;

        void clearFilters() noexcept
        {
            rumble.reset();
            lowCut.reset();
            highCut.reset();
        }
    };
    RenderState render;

private:
    EngineSpinLock nameLock, clipLock, chainLock;
    juce::String name;
    ClipListPtr clips = std::make_shared<ClipList>();
    std::shared_ptr<TrackFxChain> chain;

    JUCE_DECLARE_NON_COPYABLE (TrackNode)
};
} // namespace hxv
