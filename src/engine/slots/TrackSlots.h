#pragma once

/*  The engine's track instrument slots.

    What it owns: one instrument slot per track, made in order and kept for the engine's life; the
    list of them published for lock-free readers; the fast table of the first sixteen, which the
    player's note routing reads; the count of soloed slots, which the slots keep themselves; the
    per-track lookups and the synth settings reached by track index (a missing track gives the
    neutral result).

    What it must never do: free a slot while the engine runs (a pointer read from a lookup stays
    valid), or let the audio thread take its list lock (the render only ever tries it).

    Threads: slots are added and walked under the list lock by the message thread (and an offline
    render's thread); lookups by track and the fast table are read lock-free from any thread,
    the render and the MIDI input included.
*/

#include "engine/pads/MpcPadSampler.h"
#include "instruments/BuiltInSynthParams.h"
#include "util/PublishedSnapshot.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace hxv
{
class TrackInstrumentSlot;

class TrackSlots
{
public:
    using SlotList = std::vector<TrackInstrumentSlot*>;
    using OwnedList = std::vector<std::unique_ptr<TrackInstrumentSlot>>;

    /** A new slot of the first sixteen plays through its pad sampler; one made while the device
        runs is prepared at its rate and block size. */
    TrackSlots (juce::AudioFormatManager& formats, std::array<MpcPadSampler, 16>& padSamplers,
                const std::atomic<double>& sampleRate, const std::atomic<int>& blockSize);
    ~TrackSlots();

    TrackInstrumentSlot* addTrackSlot (const juce::String& name);
    /** Any thread, lock-free: the track's slot, or null. */
    TrackInstrumentSlot* getTrackSlot (int track) const;
    int getTrackSlotCount() const;
    /** The fast table for the first sixteen tracks, the published list beyond. */
    TrackInstrumentSlot* findTrackSlot (int index) const;
    /** Pad mode makes the slots up to the track first. */
    void ensureTrackSlot (int track, bool padMode);
    bool isTrackPadMode (int track) const;
    int getSoloedCount() const noexcept { return soloedCount.load(); }

    bool getSynthScopeSamples (int track, float* destination, int count);
    juce::String getTrackSynthDeepParamsJson (int track) const;
    bool setTrackSynthDeepParamsJson (int track, const juce::String& json);
    DrumVoiceSettings getTrackDrumVoiceSettings (int track, int voice) const;
    /** Sets one drum voice of a track's built-in drum synth, for a caller that edits the voices one by one. */
    void setTrackDrumVoiceSettings (int track, int voice, const DrumVoiceSettings& settings);
    float getTrackSynthParameter (int track, int index) const;
    void setTrackSynthParameter (int track, int index, float value);
    bool setTrackMacro (int track, int macro, float value);
    /** Sets all eight macros of a track's built-in synth at once. */
    void setTrackMacros (int track, const float values[8]);
    void resetTrackMacrosToPreset (int track);
    float getDefaultSynthParameter (int track, int param) const;
    void setDefaultSynthParameter (int track, int param, float value);
    int getDefaultSynthWaveform (int track) const;
    void setDefaultSynthWaveform (int track, int waveform);

    //==============================================================================
    // For the engine's other parts
    /** Writers and the message thread's walks of the slots hold it; the audio thread never does. */
    juce::CriticalSection& getListLock() const noexcept { return listLock; }
    /** The slots in track order; the caller holds the list lock. */
    const OwnedList& getListLocked() const noexcept { return slots; }
    /** Any thread: calls reader with the published list (never null while the engine lives). */
    template <typename Reader>
    auto readPublished (Reader&& reader) const
    {
        return published.read (std::forward<Reader> (reader));
    }
    const std::array<TrackInstrumentSlot*, 16>& getFastTable() const noexcept { return fastSlots; }
    /** The fast table empties first when the engine goes, so a late note finds no slot. */
    void clearFastTable();
    /** Publishes an empty list and frees the slots: the engine's last step, before the samplers
        and the format manager they refer to go. */
    void clear();

private:
    /** Under the list lock: the list again, after a slot was added. */
    void republishLocked();

    juce::AudioFormatManager& formatManager;
    std::array<MpcPadSampler, 16>& padSamplers;
    const std::atomic<double>& sampleRate;
    const std::atomic<int>& blockSize;

    std::array<TrackInstrumentSlot*, 16> fastSlots {};
    OwnedList slots;
    mutable juce::CriticalSection listLock;
    // Republished whenever a slot is added; slots live as long as the engine, so a pointer read
    // here stays valid.
    util::PublishedSnapshot<SlotList> published;
    std::atomic<int> soloedCount { 0 };

    JUCE_DECLARE_NON_COPYABLE (TrackSlots)
};
} // namespace hxv
