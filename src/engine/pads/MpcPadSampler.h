#pragma once

#include "engine/core/EventRing.h"
#include "engine/pads/ChopSliceDetection.h"
#include "engine/pads/MpcPadSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace hxv
{
struct InstrumentPresetRecord;

/** Decoded pad audio, at most two channels, at MpcPadSampler::sampleDataRate. */
using PadSampleData = std::shared_ptr<const juce::AudioBuffer<float>>;

/** Decodes at most maxSeconds of the file into pad sample data; empty for a missing file, a folder or
    a file that cannot be read. Message thread or a worker; never the audio thread. */
PadSampleData loadPadSampleFile (const juce::File& file, juce::AudioFormatManager& formats, double maxSeconds);

/** How chopped slices go onto the pads. */
struct PadSlicePlacement
{
    int startPad = 0;     // 0..15
    int muteGroup = 1;    // 0..32
    float gainDb = 0.0f;
    bool gated = false;   // pads play while held rather than one-shot
    float tuneSemitones = 0.0f;
    bool reverse = false; // last slice on the first pad, and the pads play reversed
};

/** What the note paths read of a pad's settings, without the sampler's lock. */
struct PadTrigger
{
    int midiNote = 0;
    int muteGroup = 0;
    bool mono = false;
    bool muted = false;
    bool hasSample = false;
    bool playable = false; // not muted, with a sample and a range that is not empty
    std::array<int, MpcPadSettings::numMuteTargets> muteTargets { -1, -1, -1, -1 };
};

/**
    The sixteen-pad sample player of a pad track.

    One lock guards the pads and the voices. Every holder but the render only swaps in data it
    prepared outside (decoding happens before the lock), and sample references a voice lets go of
    are released off the audio thread. The render takes it as a live render does (a bounded retry,
    then the block is skipped). Voice calls (trigger, release, choke, fade, stop) never wait: each
    runs at once when the lock is free, and is otherwise posted to a lock-free ring that the next
    holder applies in order. The note paths read pads through PadTrigger words kept beside the lock.
*/
class MpcPadSampler
{
public:
    static constexpr int numPads = 16;
    static constexpr int numVoices = 32;
    static constexpr double sampleDataRate = 44100.0;
    /** How long a choked or muted voice takes to fade out. */
    static constexpr double chokeFadeSeconds = 0.005;

    struct XpmLoadOptions
    {
        bool keepPadNotes = false;
    };

    struct LoadResult
    {
        bool success = false;
        juce::String error;
        juce::String programName; // the kit's own name, else the file's name
        int padsLoaded = 0;
    };

    MpcPadSampler();
    ~MpcPadSampler();

    /** Audio thread: adds every sounding voice into [startSample, startSample + numSamples). */
    void renderBlock (juce::AudioBuffer<float>& buffer, int startSample, int numSamples);

    /** True when the pad has a sample to play (the voice may start in the next render). */
    bool triggerPad (int pad, float velocity, float tuneSemitones, float decayMs, float cutoffHz);
    /** True when a pad on the note has a sample to play (the voices may start in the next render). */
    bool triggerNote (int note, float velocity, float tuneSemitones, float decayMs, float cutoffHz);
    void releasePad (int pad);
    void releaseNote (int note);
    void chokeForPad (int pad);
    /** Fades out every running voice of the pad, gated or one-shot, over the choke fade. */
    void fadeOutPad (int pad);
    void stopAllVoices();

    /** Lock-free, as are padHasSample and isPadMuted. */
    int findPadByNote (int note) const noexcept;
    /** Lock-free; a pad outside 0..15 reads as pad 0. */
    PadTrigger getPadTrigger (int pad) const noexcept;
    MpcPadSettings getPadSettings (int pad) const;
    /** Replaces the pad's settings, keeping its sample; false for a pad outside 0..15. */
    bool setPadSettings (int pad, const MpcPadSettings& settings);
    bool padHasSample (int pad) const noexcept;
    /** Seconds the pad's sample (or slice) lasts at the pitch it plays at; 0 without sample. */
    double getPadPlaybackSeconds (int pad) const;
    /** Lock-free, for the note-on path of every track: kept up to date by whatever changes the pads. */
    bool hasAnySample() const noexcept { return anySample.load (std::memory_order_acquire); }
    bool isPadMuted (int pad) const noexcept;
    void unmutePad (int pad);

    bool setPadSample (int pad, PadSampleData sample, juce::int64 sliceStart, juce::int64 sliceEnd,
                       const juce::String& name, int rootNote);
    bool loadPresetOntoPad (int pad, const InstrumentPresetRecord& record, juce::AudioFormatManager& formats,
                            juce::String& error);
    /** Reads an MPC drum program and puts its first sixteen pads in place of all pads at once;
        pads without a sample come back as the default kit. Nothing changes on failure. Decodes on
        the calling thread (never the audio thread). */
    LoadResult loadXpmKit (const juce::File& file, const XpmLoadOptions& options, juce::AudioFormatManager& formats);
    void resetAllPads();
    /** Puts the slices of a sample onto the pads from the start pad on, without wrapping; empty
        slices are skipped. With start pad 0 the pads after the last filled one go back to the
        default kit. Returns the number of pads filled. */
    int assignSlicesToPads (PadSampleData sample, const std::vector<ChopSliceRange>& slices,
                            const PadSlicePlacement& placement);
    void copyPadsFrom (const MpcPadSampler& other);
    void setSampleRate (double rate);
    /** While on (offline renders), renderBlock waits for the lock instead of skipping the block. */
    void setRenderWaitsForLock (bool waits) noexcept { renderWaitsForLock.store (waits); }
    /** Voice calls lost because the ring was full while another thread held the lock. */
    juce::uint64 getDroppedCommandCount() const noexcept { return commands.getDroppedCount(); }

    /** Pad voices sounded in the last rendered block. */
    bool hadPadVoicesInLastBlock() const noexcept { return padVoicesInLastBlock.load(); }
    bool hasSoundingVoices() const noexcept { return activeVoiceCount.load() > 0; }
    bool isPreviewSounding() const noexcept { return previewSounding.load(); }
    /** Plays frames [start, end) of a sample on the preview voice, replacing what it played: the
        rate ratio is clamped to 0.1..8, the gain to 0..1.5, with a fade of fadeMs (at least 16
        samples) at both ends. The replaced sample is released after the lock is left. */
    void startPreview (PadSampleData sample, juce::int64 start, juce::int64 end, double rateRatio, float gain,
                       double fadeMs);
    void stopPreview();
    /** Also true while a posted voice call waits for the render. */
    bool isSounding() const noexcept { return hasSoundingVoices() || isPreviewSounding() || commands.hasPending(); }

    static MpcPadSettings defaultPadSettings (int pad);

private:
    struct Pad
    {
        MpcPadSettings settings;
        PadSampleData sample;
    };

    struct Voice
    {
        bool active = false;
        bool gated = false;
        int pad = -1;
        juce::uint64 startStamp = 0;
        PadSampleData sample;
        double position = 0.0, step = 1.0, endPosition = 0.0, startPosition = 0.0;
        bool reverse = false;
        float leftGain = 1.0f, rightGain = 1.0f;
        float filterCoefficient = 0.0f;
        float filterLeft = 0.0f, filterRight = 0.0f;
        juce::ADSR envelope;
        int fadeRemaining = 0, fadeLength = 0; // a choke fade runs while fadeLength > 0
    };

    struct PreviewVoice
    {
        PadSampleData sample;
        double position = 0.0, step = 1.0, endPosition = 0.0, startPosition = 0.0;
        float gain = 0.0f;
        int fadeLength = 16;
    };

    struct Command
    {
        enum Type : juce::uint8
        {
            triggerPad,
            triggerNote,
            releasePad,
            releaseNote,
            choke,
            fadeOut,
            stopAll
        };

        Type type = stopAll;
        int target = 0; // the pad or the note
        float velocity = 0.0f, tune = 0.0f, decayMs = -1.0f, cutoffHz = -1.0f;
    };

    static constexpr int commandRingSize = 256;

    void post (const Command& command) noexcept;
    void applyPostedLocked() noexcept;
    void applyLocked (const Command& command) noexcept;
    void renderPreviewLocked (float* left, float* right, int numSamples) noexcept;

    bool startVoiceLocked (int pad, float velocity, float tune, float decayMs, float cutoffHz);
    void chokeLocked (int pad);
    void startFadeLocked (Voice& voice) noexcept;
    void stopVoicesOfPadLocked (int pad, std::vector<PadSampleData>* retired);
    void recountLocked() noexcept;
    void refreshTriggersLocked() noexcept;

    mutable juce::CriticalSection lock;
    std::array<Pad, numPads> pads;
    std::array<Voice, numVoices> voices;
    PreviewVoice preview;
    juce::uint64 voiceStamp = 0;
    double sampleRate = 44100.0;
    std::atomic<int> activeVoiceCount { 0 };
    std::atomic<bool> padVoicesInLastBlock { false };
    std::atomic<bool> previewSounding { false };
    std::atomic<bool> anySample { false };
    std::array<std::atomic<juce::uint64>, numPads> triggers {};
    EventRing<Command, commandRingSize> commands;
    std::atomic<bool> stopAllPosted { false }; // a stop the full ring could not take
    std::atomic<bool> renderWaitsForLock { false };

    friend struct MpcPadSamplerLockHolder; // tests hold the lock from another thread
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MpcPadSampler)
};
} // namespace hxv
