#pragma once

#include "engine/transport/PlaySequence.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <memory>

namespace hxv
{
/** Receives the player's events. Called with the player lock held: on the audio thread during
    playback, on the seeking thread during a seek. Track is the MIDI channel index 0..15.
*/
class MidiPlayerListener
{
public:
    virtual ~MidiPlayerListener() = default;

    virtual void noteOn (int track, int note, float velocity) = 0;
    virtual void noteOff (int track, int note) = 0;
    virtual void programChange (int track, int program, int bank) = 0;
    virtual void noteOnAt (int track, int note, float velocity, int /*sampleOffset*/) { noteOn (track, note, velocity); }
    virtual void noteOffAt (int track, int note, int /*sampleOffset*/) { noteOff (track, note); }
    virtual void pitchWheel (int /*track*/, int /*value*/, int /*sampleOffset*/) {}
    virtual void controller (int /*track*/, int /*number*/, int /*value*/, int /*sampleOffset*/) {}
    virtual void channelPressure (int /*track*/, float /*pressure*/, int /*sampleOffset*/) {}
};

/** Plays one MIDI file in step with the audio device, handing each event of a block to its
    listener with a sample offset inside the block.

    A live update hands over a whole prepared sequence without the lock: whoever holds the lock
    next (the audio thread at its next block, or the update itself when the lock is free) swaps it
    in, and the sequence it replaces is freed on the thread that hands over the next one.
*/
class MidiSequencePlayer
{
public:
    MidiSequencePlayer();
    ~MidiSequencePlayer();

    void loadMidiFile (const juce::MidiFile& file);
    /** The same with a sequence prepared by the caller, perhaps on another thread. */
    void loadSequence (std::unique_ptr<PlaySequence> sequence);
    /** A ticket for a sequence still being prepared: every load, update or clear after it outdates it. */
    juce::uint64 beginPreparedLoad() noexcept { return ++loadTicket; }
    bool isLatestLoad (juce::uint64 ticket) const noexcept { return ticket == loadTicket.load(); }
    bool loadMidiFileFromDisk (const juce::File& file);
    /** Replaces the sequence while it plays (MIDI recording), keeping the position. */
    void updateSequenceLive (const juce::MidiFile& file, bool openEnded);
    /** The same with a sequence prepared by the caller. Never waits for the audio thread; the
        newest of several updates handed over within one block is the one that plays. */
    void updateSequenceLive (std::unique_ptr<PlaySequence> sequence, bool openEnded);
    void clearSequence();

    void prepareToPlay (double sampleRate, int blockSize);
    void setPlaying (bool shouldPlay);
    void seekWithChase (double seconds);
    void seekWithoutChase (double seconds);
    void setPositionSeconds (double seconds);

    /** Audio thread. Allocates nothing while the internal synthesiser is off. */
    void dispatchBlock (juce::AudioBuffer<float>& buffer, int numSamples);

    int getChannelProgram (int channel) const;
    int getChannelBank (int channel) const;
    juce::uint16 getActiveChannelMask (double startSeconds, double endSeconds) const;

    /** Moves the position with the clamp and index search only, for the offline renders. */
    void setPositionForOfflineRender (double seconds);

    bool isLoaded() const noexcept { return loaded.load (std::memory_order_acquire); }
    bool isPlaying() const noexcept { return playing.load (std::memory_order_acquire); }
    double getPositionSeconds() const noexcept { return position.load (std::memory_order_acquire); }
    double getLengthSeconds() const noexcept { return length.load (std::memory_order_acquire); }
    double getBpm() const noexcept { return bpm.load (std::memory_order_acquire); }
    int getNumerator() const noexcept { return numerator.load (std::memory_order_acquire); }
    int getNumTracks() const noexcept { return numTracks.load (std::memory_order_acquire); }
    int getNumEvents() const noexcept { return numEvents.load (std::memory_order_acquire); }
    float getLastBlockPeak() const noexcept { return lastBlockPeak.load (std::memory_order_acquire); }
    int getLastBlockEventCount() const noexcept { return lastBlockEvents.load (std::memory_order_acquire); }
    double getSampleRate() const noexcept { return sampleRate; }
    juce::String getFilePath() const;

    /** A copy of the merged events, taken under the player lock. Message thread. */
    juce::MidiMessageSequence copyEvents() const;
    juce::CriticalSection& getLock() noexcept { return lock; }

    void setListener (MidiPlayerListener* newListener) noexcept { listener.store (newListener); }
    void setInternalSynthEnabled (bool on) noexcept { internalSynthOn.store (on); }
    void setOpenEnded (bool on) noexcept { openEnded.store (on); }
    bool isOpenEnded() const noexcept { return openEnded.load(); }
    void setPlaybackRate (double rate) noexcept { playbackRate.store (rate); }
    double getPlaybackRate() const noexcept { return playbackRate.load(); }

private:
    void installPlaceholderVoices();
    /** Lock held: swaps the sequence in, returning the one it replaces. */
    std::unique_ptr<PlaySequence> takeOver (std::unique_ptr<PlaySequence> next);
    /** Lock held, on any thread: swaps in a pending live update, keeping the position. */
    void adoptPendingLocked() noexcept;
    void handOver (std::unique_ptr<PlaySequence> sequence, bool resetPosition, const juce::String& path);
    void seekTo (double seconds, bool chase);
    double clampPosition (double seconds) const noexcept;
    int firstEventAtOrAfter (double seconds) const noexcept;
    void rebuildBankSelectState (int count) noexcept;
    void clearBankSelectState() noexcept;
    void trackBankSelect (int channel, int controllerNumber, int value) noexcept;
    int currentBank (int channel) const noexcept;

    juce::Synthesiser synth;
    std::unique_ptr<PlaySequence> current; // read under the lock only
    std::atomic<PlaySequence*> pending { nullptr }; // a live update not yet swapped in
    std::atomic<PlaySequence*> retired { nullptr }; // replaced on the audio thread, freed by the next update
    juce::String filePath;
    std::atomic<bool> loaded { false };
    std::atomic<int> numTracks { 0 }, numEvents { 0 };
    juce::CriticalSection lock;
    std::atomic<bool> playing { false };
    std::atomic<double> position { 0.0 };
    int nextEventIndex = 0;
    std::atomic<double> length { 0.0 };
    double sampleRate = 44100.0;
    int blockSize = 512;
    std::atomic<double> playbackRate { 1.0 };
    std::atomic<double> bpm { 120.0 };
    std::atomic<int> numerator { 4 }, denominator { 4 };
    std::atomic<float> lastBlockPeak { 0.0f };
    std::atomic<int> lastBlockEvents { 0 };
    std::atomic<bool> internalSynthOn { true };
    std::atomic<bool> openEnded { false };
    std::atomic<juce::uint64> loadTicket { 0 };
    std::atomic<MidiPlayerListener*> listener { nullptr };
    std::array<std::atomic<int>, 16> bankMsb {}, bankLsb {};
    std::array<int, 16> firstProgram {}, firstProgramBank {};
    juce::MidiBuffer blockMidi;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiSequencePlayer)
};
} // namespace hxv
