#pragma once

/*  The engine's pads.

    What it owns: the sixteen pad samplers (tracks from 16 on share the last) and the preview
    sampler; which track the pad deck shows and which track's pads last loaded; the pads' mutes by
    track; full level, 16 levels and the pad bank; note repeat, with the pads it holds; and the
    records of which deck pad sounds which slot note, for chokes and releases.

    What it must never do: take the slot list's lock while a sampler's is held (note-on routing
    nests them the other way round), or hold it while it talks to the pad controller.

    Threads: the message thread hits, loads and sets up the pads; the render plays the samplers
    and the repeats and, under the slot list's lock, which it only ever tries, writes the note
    records of the repeats it plays; MIDI input reads the settings.
*/

#include "engine/pads/MpcNoteRepeat.h"
#include "engine/pads/MpcPadSampler.h"
#include "engine/slots/ExpansionInstrumentIndex.h"
#include "engine/slots/TrackSlots.h"
#include "instruments/PadControllerOutput.h"

#include <array>
#include <atomic>
#include <functional>

namespace hxv
{
/** What a pad hit resolves to: the sampler pad, the note and the override values. */
struct PadHit
{
    int samplerPad = 0;
    int note = 36;
    float velocity = 0.9f;
    bool fixedVelocity = false;
    float tune = 0.0f;
    float decay = -1.0f;
    float cutoff = -1.0f;
};

class Pads
{
public:
    /** Runs work on the message thread after a delay, unless the engine has gone meanwhile. */
    using Scheduler = std::function<void (int milliseconds, std::function<void()> work)>;

    Pads (TrackSlots& slots, juce::AudioFormatManager& formats, ExpansionInstrumentIndex& expansions,
          PadControllerOutput& controller, Scheduler scheduler);

    /** Tracks from 16 share pad sampler 15; negative tracks get pad sampler 0. */
    MpcPadSampler& getPadSampler (int track) noexcept;
    std::array<MpcPadSampler, 16>& getSamplers() noexcept { return padSamplers; }
    MpcPadSampler& getPreviewSampler() noexcept { return previewSampler; }
    /** The deck's track when it shows one of the first sixteen, else the one that loaded last. */
    int getCurrentPadTrack() const noexcept;
    MpcPadSampler& getActivePadSampler() noexcept;
    void setPadDeckTrack (int track) noexcept { padDeckTrack.store (track); }
    int getPadDeckTrack() const noexcept { return padDeckTrack.load(); }
    int getActivePadTrack() const noexcept { return activePadTrack.load(); }
    /** An empty sampler takes the pads of the track that played pads before. */
    void setActivePadSampler (int track);
    /** The track becomes the active pad track when none is. */
    void claimActivePadTrack (int track) noexcept;

    PadHit resolvePadHit (int pad, float velocity, int track) const;
    void triggerPad (int pad, float velocity, int track, bool autoRelease);
    void releasePad (int pad, int track);
    /** The caller holds the slot-list lock. */
    void applyPadChoke (int samplerPad, int deckPad, int sampleOffset, bool applySamplerChoke, int track);
    /** Audio thread: the slot side of the block's repeat events, over the published slots. */
    void dispatchNoteRepeatEvents (const NoteRepeatEvent* events, int count);

    bool isPadMuted (int track, int pad) const;
    void setPadMuted (int track, int pad, bool muted);
    /** A note is muted only when every playable pad of it on the track's sampler is muted. */
    bool isPadNoteMuted (int track, int note) const;
    bool isNoteMutedOnPadTrack (int track, int note) const { return isPadNoteMuted (track, note); }
    juce::uint16 getPadMuteMask (int track) const noexcept;
    void setPadMuteMask (int track, juce::uint16 mask) noexcept;
    void clearPadMuteMasks() noexcept;

    void stopAllPadVoices();
    void resetAllPadSamplers();
    MpcPadSampler::LoadResult loadPadKitFile (int track, const juce::File& file, const MpcPadSampler::XpmLoadOptions& options);
    bool loadPadFromLibrary (int track, int pad, const juce::String& presetId);
    bool setPadSampleBuffer (int track, int pad, PadSampleData sample, juce::int64 sliceStart, juce::int64 sliceEnd,
                             const juce::String& name, int rootNote);
    bool loadPadSampleFile (int track, int pad, const juce::File& file, const juce::String& name);

    void setFullLevel (bool on) noexcept { fullLevel.store (on); }
    bool isFullLevel() const noexcept { return fullLevel.load(); }
    void setSixteenLevels (bool on, int mode, int sourcePad) noexcept;
    bool isSixteenLevels() const noexcept { return sixteenLevels.load(); }
    int getSixteenLevelsMode() const noexcept { return sixteenLevelsMode.load(); }
    int getSixteenLevelsPad() const noexcept { return sixteenLevelsPad.load(); }
    void setPadBank (int bank) noexcept { padBank.store (bank); }
    int getPadBank() const noexcept { return padBank.load(); }

    struct NoteRepeatHold
    {
        bool held = false;
        std::atomic<int> changes { 0 };
        int samplerPad = 0, note = 36;
        bool hasSample = false;
        int track = 0;
        bool fixedVelocity = false;
        float velocity = 0.9f, tune = 0.0f, decay = -1.0f, cutoff = -1.0f;
    };
    void setNoteRepeatHeld (bool held) noexcept;
    void setNoteRepeatLatched (bool latched) noexcept;
    bool isNoteRepeatHeld() const noexcept { return noteRepeatHeld.load(); }
    bool isNoteRepeatLatched() const noexcept { return noteRepeatLatched.load(); }
    /** The repeat generator the render plays; the pad deck sets its division, swing and
        Timing Correct and drains its recorded hits. */
    MpcNoteRepeat& getNoteRepeat() noexcept { return noteRepeat; }
    const NoteRepeatHold& getNoteRepeatHold (int pad) const noexcept { return noteRepeatHolds[(size_t) juce::jlimit (0, 15, pad)]; }
    /** The pad's level for its repeats, set by a pressure or a level change while it is held. */
    void setPadRepeatVelocity (int pad, float level) noexcept;
    /** Every held pad's repeat level, for a level change that reaches them all. */
    void setHeldPadsRepeatVelocity (float level) noexcept;
    /** Lets go of every held pad and of the repeats. */
    void releaseAllHolds() noexcept;

    /** Which deck pad sounds which slot note and sampler pad. */
    struct PadNoteMaps
    {
        std::array<int, 16> slotNote, slotTrack, samplerPad, samplerTrack, chokeNote, chokeTrack, chokePad;
        std::array<int, 16> noteGeneration {};
    };
    /** The caller holds the slot-list lock. */
    PadNoteMaps& getNoteRecordsLocked() noexcept { return padNotes; }
    /** Forgets every record, so a pending automatic release finds its note gone. */
    void clearNoteRecords();

private:
    int resolvePadTrack (int track) const noexcept;
    void lightControllerPad (int pad, float velocity, bool lit);

    TrackSlots& trackSlots;
    juce::AudioFormatManager& formatManager;
    ExpansionInstrumentIndex& expansionIndex;
    PadControllerOutput& padControllerOutput;
    Scheduler scheduleAfterDelay;

    std::array<MpcPadSampler, 16> padSamplers;
    MpcPadSampler previewSampler;
    std::array<float, 16> padRepeatVelocity;
    std::array<NoteRepeatHold, 16> noteRepeatHolds;
    MpcNoteRepeat noteRepeat;
    std::atomic<int> padDeckTrack { 0 }, activePadTrack { -1 };
    std::array<std::atomic<juce::uint16>, 16> padMuteMasks {};
    std::atomic<bool> fullLevel { true }, sixteenLevels { false }, noteRepeatHeld { false }, noteRepeatLatched { false };
    std::atomic<int> sixteenLevelsMode { 0 }, sixteenLevelsPad { 0 }, padBank { 0 };
    PadNoteMaps padNotes;

    JUCE_DECLARE_NON_COPYABLE (Pads)
};
} // namespace hxv
