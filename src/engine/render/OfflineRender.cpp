/*
 * Renders the song into a stereo WAV file, either the whole project with its tail or a range of
 * bars with chosen tracks silenced. Both entry points hold one lock, wait until no live render is
 * running, and put the engine's shared slots, player and audio tracks at the render's rate. They
 * then pull short blocks through a Mix, which owns the processors and chain copies that belong to
 * this render alone. A Guard built right after the live output is suspended undoes the changes and
 * lets the live output run again, whichever way the render ends. The project render writes block
 * by block through the limiter, while the bar range is collected in memory and levelled as a whole
 * before it is written.
 */
#include "engine/render/OfflineRender.h"

#include "dsp/DynamicEq.h"
#include "dsp/MixerGraph.h"
#include "engine/core/Device.h"
#include "engine/core/EngineNotices.h"
#include "engine/inputs/AudioInputs.h"
#include "engine/pads/Pads.h"
#include "engine/render/Sends.h"
#include "engine/slots/Audition.h"
#include "engine/slots/Instruments.h"
#include "engine/slots/TrackSlots.h"
#include "engine/tracks/AudioTrackEngine.h"
#include "engine/tracks/FxChains.h"
#include "engine/transport/MidiSequencePlayer.h"
#include "engine/transport/Playback.h"
#include "engine/transport/Transport.h"
#include "engine/render/LiveRender.h"

#include "engine/render/MixRender.h"
#include "engine/slots/TrackInstrumentSlot.h"
#include "engine/tracks/TrackRoles.h"
#include "util/Json.h"
#include "util/ReplacementFile.h"
#include "util/RegularFile.h"

// Offline renders run on the caller's thread while the live output is suspended. They drive the
// engine's own slots, player, audio tracks and playback equaliser, with copies of everything else.
namespace hxv
{
namespace
{
// The Mix buffers, the chain copies and the engine objects are all prepared for this many samples.
// The render loops ask for no more than that per block, and only the last block of a loop may be
// shorter.
constexpr int offlineBlock = 512;

/** The writer deletes the stream it is given, and the file must outlive it to be committed. */
class ForwardingStream final : public juce::OutputStream
{
public:
    explicit ForwardingStream (juce::OutputStream& destination) : out (destination) {}

    // The WAV writer seeks back to the start to complete its header once the length is known, so
    // the position calls have to reach the real stream just as the writes do.
    void flush() override { out.flush(); }
    bool setPosition (juce::int64 newPosition) override { return out.setPosition (newPosition); }
    juce::int64 getPosition() override { return out.getPosition(); }
    bool write (const void* data, size_t numBytes) override { return out.write (data, numBytes); }

private:
    juce::OutputStream& out;
};

/** Writes through a temporary file beside the target, so a failed render never harms an earlier file. */
bool writeWavReplacing (const juce::File& target, double rate, int bits,
                        const std::function<bool (juce::AudioFormatWriter&)>& writeBody)
{
    if (! target.getParentDirectory().createDirectory())
        return false;

    // The lambda's result decides whether the temporary file takes the target's place. When it
    // returns false, because no writer could be made or a block could not be written, the earlier
    // file stays.
    return util::replaceFile (target,
                              [&] (juce::OutputStream& out)
                              {
                                  juce::WavAudioFormat wav;
                                  auto stream = std::make_unique<ForwardingStream> (out);
                                  // A failed createWriterFor does not take the stream, so the
                                  // unique_ptr still frees it. Only after the null check is
                                  // ownership given up, otherwise the stream would be deleted
                                  // twice or not at all.
                                  std::unique_ptr<juce::AudioFormatWriter> writer (
                                      wav.createWriterFor (stream.get(), rate, 2, bits, {}, 0));

                                  if (writer == nullptr)
                                      return false;

                                  stream.release(); // the writer owns it now
                                  // The header is finished when the writer goes, before the file is committed.
                                  const bool written = writeBody (*writer);
                                  writer.reset();
                                  return written;
                              })
        .wasOk();
}

bool isActiveChain (const std::shared_ptr<TrackFxChain>& chain) { return chain != nullptr && chain->hasActiveUnits(); }

/** Reads a resampled audio file's next block, silencing what lies past the file's end. */
void readResampledBlock (juce::ResamplingAudioSource& resampler, juce::AudioBuffer<float>& block, int n, double t,
                         double fileDuration, double rate)
{
    // The block is left untouched here, so the caller must have cleared it beforehand. The two
    // samples of grace let a block that starts at the very end through to the trimming below,
    // which then clears it whole.
    if (t >= fileDuration + 2.0 / rate)
        return;

    // This fills the buffer's full length, so the block passed in has to be a view of exactly n
    // samples.
    resampler.getNextAudioBlock (juce::AudioSourceChannelInfo (block));

    if (t + n / rate > fileDuration)
    {
        // Times are seconds of output. For a 1 s file at 48000 Hz and t = 0.9921875, the file has
        // 0.0078125 s left, so cut is 375 and the last 137 of 512 samples are cleared. The limit
        // to 0..n covers a t just past the end, where the difference is negative.
        const int cut = juce::jlimit (0, n, (int) std::floor ((fileDuration - t) * rate));
        block.clear (cut, n - cut);
    }
}

/** The rate asked for, else the device's, else 44.1 kHz. */
double renderRate (double requested, double deviceRate) noexcept
{
    return requested > 0.0 ? requested : (deviceRate > 0.0 ? deviceRate : 44100.0);
}

/** The live playback rate within 0.25..4, 1 when there is none. */
double renderSpeed (double playbackRate) noexcept
{
    return playbackRate > 0.0 ? juce::jlimit (0.25, 4.0, playbackRate) : 1.0;
}

// The position is in seconds of the song at its own tempo, not of the output, so callers advance
// it by n / rate times the playback rate. The tempo passed in is likewise the one before that rate
// is applied. Only the project render adds send buffers to the result.
AudioTrackRenderContext offlineTrackContext (double rate, int n, double position, double tempo,
                                             double playbackRate, bool midiTrackSoloed)
{
    AudioTrackRenderContext context;
    context.sampleRate = rate;
    context.numSamples = n;
    context.playing = true;
    context.positionSeconds = position;
    context.bpm = tempo;
    context.playbackRateRatio = playbackRate;
    context.externalSolo = midiTrackSoloed;
    return context;
}
} // namespace

// Builds a separate chain from the live chain's current state, so the render's effects start with
// no history and leave the live chain's tails alone. An empty pointer comes back for a chain that
// is missing, has no active units or yields no state, and users of the copies treat it as no
// chain.
std::shared_ptr<TrackFxChain> OfflineRender::cloneFxChain (const std::shared_ptr<TrackFxChain>& chain, double rate,
                                                         int block)
{
    if (chain == nullptr || ! chain->hasActiveUnits() || chain->sourceJson.isEmpty())
        return {};

    const auto text = chain->getStateAsVar();
    if (text.isEmpty())
        return {};

    return buildTrackFxChain (util::parseJson (text), rate, block);
}

//==============================================================================
/** Saves the live playback state and puts it back on every way out of an offline render. */
struct OfflineRender::Guard
{
    // Construction only reads. What restore() writes back depends on the two flags further down,
    // which the render sets just before it changes the matching state. The Guard must exist before
    // the result of suspendLiveOutput() is looked at, since its destructor is what lifts the
    // suspension after a timeout.
    Guard (OfflineRender& render, RenderParts& e)
        : owner (render),
          parts (e),
          savedTransportState (e.transport.getState()),
          savedSampleRate (e.device.getSampleRate()),
          savedBlockSize (e.device.getBlockSize()),
          savedPositionHeld (e.transport.isPositionHeld()),
          savedHeldPosition (e.transport.getHeldPosition()),
          savedPlayerPlaying (e.midiPlayer.isPlaying()),
          savedPlayerPosition (e.midiPlayer.getPositionSeconds()),
          savedPlayerOpenEnded (e.midiPlayer.isOpenEnded()),
          savedPlaybackRate (e.transport.getPlaybackRate())
    {
    }

    ~Guard() { restore(); }

    void restore();

    OfflineRender& owner;
    RenderParts& parts;
    TransportState savedTransportState;
    double savedSampleRate;
    int savedBlockSize;
    bool savedPositionHeld;
    double savedHeldPosition;
    bool savedPlayerPlaying;
    double savedPlayerPosition;
    bool savedPlayerOpenEnded;
    double savedPlaybackRate;
    // Set right before prepareEngine(). While it is false, restore() leaves the processors, player
    // and transport alone, so a render turned down early does not cut off voices or move the
    // playhead.
    bool changed = false;

    // One slot's state, kept by index rather than by pointer. The list may have changed by the
    // time it is put back, so restore() checks each index against the current size. A preset of -1
    // means there is none to put back.
    struct SlotFlags
    {
        int index = 0;
        bool muted = false, soloed = false;
        int soundFontPreset = -1;
    };
    std::vector<SlotFlags> slotFlags;
    std::vector<AudioTrackActivity> audioTracks;
    // Separate from `changed` because tracks are muted before the engine is prepared. A render
    // that gives up between the two steps, for instance on an unreadable file, still has to undo
    // the mutes.
    bool mutesChanged = false;
};

// The order matters: mutes first, then silence and cleared effect state, then the device's format,
// then the player and transport, and only at the very end the live output. Running it again with
// both flags cleared repeats just the last two stores.
void OfflineRender::Guard::restore()
{
    auto& e = parts;

    if (mutesChanged)
    {
        {
            const juce::ScopedLock sl (e.trackSlots.getListLock());
            for (const auto& f : slotFlags)
                if (juce::isPositiveAndBelow (f.index, (int) e.trackSlots.getListLocked().size()))
                {
                    e.trackSlots.getListLocked()[(size_t) f.index]->setMute (f.muted);
                    e.trackSlots.getListLocked()[(size_t) f.index]->setSolo (f.soloed);
                }
        }
        // The list was taken before the bed's mutes were applied, so it holds each audio track's
        // original mute and solo, and all of them go back in one call.
        std::vector<AudioTrackMuteSolo> flags;
        for (const auto& t : audioTracks)
            flags.push_back ({ t.trackId, t.mute, t.solo });
        e.audioTrackEngine.setMuteSoloList (flags);
    }

    if (changed)
    {
        // The render's notes, clip positions and equaliser history belong to another point in the
        // song. They are dropped before the live output resumes, or their remains would sound in
        // it.
        e.playback.allNotesOffAllSlots (false);
        e.pads.stopAllPadVoices();
        e.pads.getPreviewSampler().stopAllVoices();
        e.audioTrackEngine.resetForRender();
        e.audioTrackEngine.relocateRequest.store (true);
        e.playbackEq.resetState();
        e.liveRenderer.clearAfterOfflineRender();
        e.fxChains.resetAllFxChains();

        {
            // Program changes of the render may have switched SoundFont presets.
            const juce::ScopedLock sl (e.trackSlots.getListLock());
            for (const auto& f : slotFlags)
                if (f.soundFontPreset >= 0 && juce::isPositiveAndBelow (f.index, (int) e.trackSlots.getListLocked().size()))
                    e.trackSlots.getListLocked()[(size_t) f.index]->setSoundFontPreset (f.soundFontPreset);
        }

        {
            const juce::ScopedLock sl (e.trackSlots.getListLock());
            for (auto& slot : e.trackSlots.getListLocked())
            {
                // Undoes what prepareEngine() set on the slots. Hosted plugins go back to
                // real-time mode and the meters, which stood still during the render, run again.
                slot->setHostedNonRealtime (false);
                slot->setMetering (true);
                slot->requestRampReset();
            }
        }

        // An offline thread can afford to wait for a sampler's lock, but the audio thread cannot,
        // so the flag is cleared while the live output is still suspended.
        for (auto& sampler : e.pads.getSamplers())
            sampler.setRenderWaitsForLock (false);
        e.pads.getPreviewSampler().setRenderWaitsForLock (false);

        // Both values have to be positive for the device's format to be usable. Everything
        // prepared at the render's rate is then prepared again at the device's; a slot left at
        // 96000 Hz on a 48000 Hz device would play at the wrong pitch.
        if (savedSampleRate > 0.0 && savedBlockSize > 0)
        {
            e.midiPlayer.prepareToPlay (savedSampleRate, savedBlockSize);
            {
                const juce::ScopedLock sl (e.trackSlots.getListLock());
                for (auto& slot : e.trackSlots.getListLocked())
                    slot->prepareToPlay (savedSampleRate, savedBlockSize);
            }
            for (auto& sampler : e.pads.getSamplers())
                sampler.setSampleRate (savedSampleRate);
            e.pads.getPreviewSampler().setSampleRate (savedSampleRate);
            e.audioTrackEngine.prepareToPlay (savedSampleRate, savedBlockSize);
            e.playbackEq.prepare (savedSampleRate > 8000.0 ? savedSampleRate : 44100.0);
            e.playbackEq.resetState();
            e.liveRenderer.prepareAfterOfflineRender (savedSampleRate, savedBlockSize);
        }
        else
        {
            // With no device format to return to, only the slots that hold a hosted plugin are
            // prepared, with 44.1 kHz and 512 samples as a stand-by format.
            const juce::ScopedLock sl (e.trackSlots.getListLock());
            for (auto& slot : e.trackSlots.getListLocked())
                if (slot->getInstrumentKind() == InstrumentKind::hostedPlugin)
                    slot->prepareToPlay (44100.0, 512);
        }

        // The render drove this same player with its own end rule, rate and position. They go back
        // after prepareToPlay(), and the playing flag comes last so that playback continues from
        // the restored position.
        e.midiPlayer.setOpenEnded (savedPlayerOpenEnded);
        e.midiPlayer.setPlaybackRate (savedPlaybackRate);
        e.midiPlayer.setPositionSeconds (savedPlayerPosition);
        e.midiPlayer.setPlaying (savedPlayerPlaying);

        e.transport.setPositionHeld (savedPositionHeld);
        e.transport.setHeldPosition (savedHeldPosition);
        e.transport.exchangeState (savedTransportState);
    }

    // Last on purpose. Once the suspension is lifted the audio thread may enter the slots, player
    // and equaliser at once, so nothing above may move below these two lines.
    owner.active.store (false);
    e.liveRenderer.setSuspended (false);
}

//==============================================================================
bool OfflineRender::suspendLiveOutput()
{
    // Suspending comes before the wait, so that no new live render starts work while the running
    // ones are counted down. On a timeout this returns false with the output still suspended, and
    // the caller's Guard has to lift that.
    active.store (true);
    parts.liveRenderer.setSuspended (true);

    // Never go on beside a live render: it may be waiting on a slot lock and would then run the
    // same slots, player and equaliser as this thread.
    const auto startMs = juce::Time::getMillisecondCounterHiRes();
    while (parts.liveRenderer.getRendersInProgress() > 0)
    {
        if (juce::Time::getMillisecondCounterHiRes() - startMs > liveRenderWaitMs.load())
            return false;
        std::this_thread::yield();
    }
    return true;
}

// Brings the shared engine objects to the render's rate and silences them, so that the file does
// not begin with whatever was sounding. It needs the live output suspended and `guard.changed`
// already true, because the device's format comes back only through restore().
void OfflineRender::prepareEngine (double rate)
{
    parts.playback.allNotesOffAllSlots (false);
    parts.pads.stopAllPadVoices();
    parts.pads.getPreviewSampler().stopAllVoices();
    parts.audioTrackEngine.resetForRender();
    parts.playbackEq.resetState();
    parts.midiPlayer.prepareToPlay (rate, offlineBlock);
    {
        const juce::ScopedLock sl (parts.trackSlots.getListLock());
        for (auto& slot : parts.trackSlots.getListLocked())
        {
            // Set ahead of prepareToPlay(), so that a hosted plugin already knows it renders
            // offline when it is prepared.
            slot->setHostedNonRealtime (true);
            slot->setMetering (false);
            slot->prepareToPlay (rate, offlineBlock);
        }
    }
    for (auto& sampler : parts.pads.getSamplers())
    {
        sampler.setSampleRate (rate);
        sampler.setRenderWaitsForLock (true);
    }
    parts.pads.getPreviewSampler().setSampleRate (rate);
    parts.pads.getPreviewSampler().setRenderWaitsForLock (true);
    parts.audioTrackEngine.prepareToPlay (rate, offlineBlock);
    parts.playbackEq.prepare (rate > 8000.0 ? rate : 44100.0);
    parts.playbackEq.resetState();
}

//==============================================================================
/** The local processors, buffers and chain copies of one offline render. */
struct OfflineRender::Mix
{
    // Without `withSends` the send effects and the limiter stay unprepared, so sendReturns() and
    // masterPath() with its limiter may be used only on a Mix built with sends. The bed render
    // builds one without and uses neither.
    Mix (RenderParts& e, double rate, bool withSends) : parts (e), sampleRate (rate)
    {
        for (auto* b : { &mix, &player, &drums, &bass, &melodic, &chainScratch, &roomScratch, &sendA, &sendB })
            b->setSize (2, offlineBlock, false, true, false);

        MixRender::setUpRoomReverb (roomReverb, rate);

        // The gains hold still for the whole render, so each ramp starts at its target as the live
        // render's do after a reset.
        const auto returnGain = [&e] (int send)
        { return e.sends.getSendReturnTarget (send); };
        const std::pair<MixRender::Ramp*, float> ramps[] = {
            { &masterRamp, e.liveRenderer.getMasterTarget() },
            { &sendARamp, returnGain (0) },
            { &sendBRamp, returnGain (1) },
            { &roomRamp, 0.0f },
        };
        for (auto [ramp, target] : ramps)
        {
            // The reset has to come first, as it sets the 12 ms ramp length; the value is then
            // placed with no ramp, so the first block does not fade in. Later calls hand each gain
            // ramp its own target again, which keeps it at rest.
            ramp->reset (rate, 0.012);
            ramp->setCurrentAndTargetValue (target);
        }

        if (withSends)
        {
            MixRender::setUpSendEffects (sendReverb, sendDelay, e.sends.getSendShape(), rate, offlineBlock);
            limiter.prepare (rate, offlineBlock);
        }
    }

    void copyChains (bool includeTrackChains)
    {
        // Bus 3 is the master; 0 to 2 are drums, bass and melodic, in the order renderSlots()
        // hands over their buffers. A render of an audio file runs no slots, so it copies the
        // master chain alone.
        master = cloneFxChain (parts.fxChains.getBusFxChain (3), sampleRate, offlineBlock);
        if (! includeTrackChains)
            return;

        for (int b = 0; b < 3; ++b)
            buses[(size_t) b] = cloneFxChain (parts.fxChains.getBusFxChain (b), sampleRate, offlineBlock);

        // The shared pointers are collected under the list lock and the copies built after it is
        // released, so the list is not held up while chains are constructed. Each pointer keeps
        // its chain alive in between.
        std::vector<std::shared_ptr<TrackFxChain>> live;
        {
            const juce::ScopedLock sl (parts.trackSlots.getListLock());
            for (auto& slot : parts.trackSlots.getListLocked())
                live.push_back (slot->getFxChain());
        }
        // One entry goes in for every slot, empty where there is nothing to copy. Skipping the
        // empty ones would shift the indexes and run a track through another track's effects.
        for (auto& chain : live)
            slotChains.push_back (cloneFxChain (chain, sampleRate, offlineBlock));
    }

    bool anyLongTail() const
    {
        bool tail = master != nullptr && master->hasTimeBasedUnit();
        for (auto& c : buses)
            tail = tail || (c != nullptr && c->hasTimeBasedUnit());
        for (auto& c : slotChains)
            tail = tail || (c != nullptr && c->hasTimeBasedUnit());
        return tail;
    }

    /** The track instruments of one block into target, under the slot-list lock. */
    MixRender::TrackResult renderSlots (juce::AudioBuffer<float>& target, int n, bool anySolo, bool withSends)
    {
        // The block carries no note events of its own. Notes come from the sequence player, so
        // dispatchPlayer() has to run before this for the same samples.
        MixRender::TrackBlock block;
        block.out = &target;
        block.numSamples = n;
        block.busBuffers = { &drums, &bass, &melodic };
        for (size_t b = 0; b < 3; ++b)
            block.busChains[b] = isActiveChain (buses[b]) ? buses[b].get() : nullptr;
        block.chainScratch = &chainScratch;
        block.emptyMidi = &emptyMidi;
        // A null send buffer makes the block feed no sends. That is how the bed leaves them out,
        // whatever the slots' send levels are.
        block.sendA = withSends ? &sendA : nullptr;
        block.sendB = withSends ? &sendB : nullptr;
        block.soloActive = anySolo;
        block.trackChains = &slotChains;

        // Holds the lock for the whole block, so the slot list stays as it is while the slots
        // render. With no published list the result is the default one: no reverb send in use and
        // nothing added to the target.
        const juce::ScopedLock sl (parts.trackSlots.getListLock());
        return parts.trackSlots.readPublished ([&] (const TrackSlots::SlotList* list)
                                           { return list != nullptr ? MixRender::renderTracks (*list, block) : MixRender::TrackResult {}; });
    }

    void dispatchPlayer (juce::AudioBuffer<float>& target, int n)
    {
        if (parts.midiPlayer.isPlaying())
        {
            // The player writes into a cleared view of its own buffer, cut to n samples, and the
            // result is added to the target. What the target already holds is kept.
            juce::AudioBuffer<float> view (player.getArrayOfWritePointers(), 2, n);
            view.clear();
            parts.midiPlayer.dispatchBlock (view, n);
            for (int c = 0; c < 2; ++c)
                target.addFrom (c, 0, view, c, 0, n);
        }
        else if (! releasedAtEnd)
        {
            // The sequence is over: let the voices ring out in the tail.
            parts.playback.allNotesOffAllSlots (true);
            releasedAtEnd = true;
        }
    }

    /** The room reverb, as the live render runs it: out wherever a reverb send or chain gives the
        mix its space. */
    void room (juce::AudioBuffer<float>& target, int n, bool reverbSendInUse)
    {
        const bool elsewhere = MixRender::spaceGivenElsewhere (
            reverbSendInUse, { buses[0].get(), buses[1].get(), buses[2].get(), master.get() });
        const float wanted = ! elsewhere && n > 0 ? 1.0f : 0.0f;
        // The first block jumps straight to the wanted value, so a song that needs the room has it
        // from its first sample. Later changes, such as a reverb send coming into use midway,
        // crossfade over the ramp's 12 ms.
        if (roomRampStarted)
            roomRamp.setTargetValue (wanted);
        else
            roomRamp.setCurrentAndTargetValue (wanted);
        roomRampStarted = true;
        MixRender::roomReverb (roomReverb, roomReverbActive, roomRamp, &target, 0, n, roomScratch);
    }

    void sendReturns (int n)
    {
        const int delayLimit = parts.sends.getDelayTailSamples (sampleRate);
        // Adds the returns to the `mix` member, not to a buffer passed in. This works because the
        // project render's block is a view of the same memory, starting at sample 0. The reverb
        // counts as died away after a quarter second of silence, 12000 samples at 48000 Hz, while
        // the delay has a limit of its own.
        MixRender::returnSend (sendAState, sendReverb, sendA, (int) (sampleRate * 0.25), sendARamp,
                               sendARamp.getTargetValue(), parts.sends.isSendReturnMuted (0), nullptr, mix, 0, n, emptyMidi);
        MixRender::returnSend (sendBState, sendDelay, sendB, delayLimit, sendBRamp, sendBRamp.getTargetValue(),
                               parts.sends.isSendReturnMuted (1), nullptr, mix, 0, n, emptyMidi);
    }

    void masterPath (juce::AudioBuffer<float>& target, int n, bool withLimiter)
    {
        // The equaliser is the engine's own and not a copy, so prepareEngine() must have set its
        // rate first. With no ceiling the peaks may pass 1.0, which the bed render relies on
        // bringing down afterwards.
        MixRender::master (master.get(), parts.playbackEq, masterRamp, masterRamp.getTargetValue(), limiter, &target,
                           0, n, true, withLimiter ? MixRender::Ceiling::limiter : MixRender::Ceiling::none,
                           emptyMidi);
    }

    RenderParts& parts;
    double sampleRate;
    juce::AudioBuffer<float> mix, player, drums, bass, melodic, chainScratch, roomScratch, sendA, sendB;
    juce::MidiBuffer emptyMidi;
    Audio::ReverbProcessor sendReverb;
    Audio::DelayProcessor sendDelay;
    MixRender::SendReturn sendAState, sendBState;
    MixRender::Ramp masterRamp, sendARamp, sendBRamp, roomRamp;
    Audio::CombReverb roomReverb;
    bool roomReverbActive = false, roomRampStarted = false;
    MasterLimiter limiter;
    std::shared_ptr<TrackFxChain> master;
    std::array<std::shared_ptr<TrackFxChain>, 3> buses;
    // Lines up with the slot list as it stood in copyChains(), and stays empty when only the
    // master chain was copied.
    std::vector<std::shared_ptr<TrackFxChain>> slotChains;
    bool releasedAtEnd = false;
};

//==============================================================================
bool OfflineRender::renderProjectToWav (const juce::File& target, double requestedRate)
{
    if (target.getFullPathName().isEmpty() || parts.playback.isRecordingAudio())
        return false;

    // Declared before the Guard and therefore released after it, so a second render cannot start
    // until the first has put the live state back.
    const juce::ScopedLock oneAtATime (renderLock);
    const bool handedOver = suspendLiveOutput();
    Guard guard (*this, parts);
    if (! handedOver)
        return false;

    const double rate = renderRate (requestedRate, parts.device.getSampleRate());
    const double speed = renderSpeed (parts.transport.getPlaybackRate());
    const double liveTempo = parts.transport.getBpm();
    const double tempo = liveTempo > 0.0 ? juce::jlimit (20.0, 320.0, liveTempo) : 120.0;

    // The audio file takes precedence over a loaded sequence here, and clips on audio tracks play
    // alongside either. A project with none of the three has nothing to render.
    const bool fileSource = parts.playback.usesAudioFileSource();
    const bool midiSource = ! fileSource && parts.midiPlayer.isLoaded();
    const bool hasClips = parts.audioTrackEngine.hasClips();
    if (! fileSource && ! midiSource && ! hasClips)
        return false;

    if (midiSource)
        parts.instruments.applyPendingGmPrograms();

    // The audio file, read by a reader of its own.
    std::unique_ptr<juce::AudioFormatReaderSource> fileReader;
    // The resampler does not own the reader source it pulls from. It is declared second so that it
    // is destroyed first and its source outlives it.
    std::unique_ptr<juce::ResamplingAudioSource> fileResampler;
    double fileDuration = 0.0;
    if (fileSource)
    {
        const auto path = parts.playback.getLoadedAudioFilePath();
        if (path.isNotEmpty() && util::notARegularFile (juce::File (path)).isEmpty())
        {
            std::unique_ptr<juce::AudioFormatReader> reader (parts.formatManager.createReaderFor (juce::File (path)));
            if (reader != nullptr && reader->lengthInSamples >= 1 && reader->sampleRate > 0.0)
            {
                const auto fileRate = reader->sampleRate;
                // Length in output seconds. A file of 441000 samples at 44100 Hz lasts 5 s at
                // speed 2, and with a 44100 Hz render the ratio below is 2, two file samples for
                // each one written. Speeding up in this way raises the pitch as well.
                fileDuration = (double) reader->lengthInSamples / fileRate / speed;
                fileReader = std::make_unique<juce::AudioFormatReaderSource> (reader.release(), true);
                fileReader->setLooping (false);
                fileResampler = std::make_unique<juce::ResamplingAudioSource> (fileReader.get(), false, 2);
                fileResampler->setResamplingRatio (fileRate / rate * speed);
                fileResampler->prepareToPlay (offlineBlock, rate);
            }
        }
        // A file that cannot be read ends the render only when no clips exist. Otherwise the clips
        // are rendered over silence.
        if (fileResampler == nullptr && ! hasClips)
            return false;
    }

    // The total length is in song seconds, so dividing by the speed gives output seconds: 60 s at
    // speed 1.5 becomes 40 s.
    const double content = parts.playback.getTotalLength() / speed;
    if (content <= 0.0001)
        return false;

    Mix mix (parts, rate, true);
    mix.copyChains (! fileSource);

    // Sends are checked in advance because they decide the length of the tail. Muted slots are
    // left out, as they feed nothing into a send, and a level of 0.0001 or less counts as off.
    bool sendAUsed = parts.audioTrackEngine.hasActiveSend (0), sendBUsed = parts.audioTrackEngine.hasActiveSend (1);
    if (! fileSource)
    {
        const juce::ScopedLock sl (parts.trackSlots.getListLock());
        for (auto& slot : parts.trackSlots.getListLocked())
        {
            if (slot->isMuted())
                continue;
            sendAUsed = sendAUsed || slot->getSendALevel() > 0.0001f;
            sendBUsed = sendBUsed || slot->getSendBLevel() > 0.0001f;
        }
    }

    const bool longTail = mix.anyLongTail() || sendAUsed || sendBUsed;
    // Two extra seconds leave room for reverbs and delays, one is kept for plain releases. With 10
    // s of content, a send in use and 48000 Hz, this gives 12 s or 576000 samples.
    const auto total = (juce::int64) std::ceil ((content + (longTail ? 2.0 : 1.0)) * rate);
    if (total <= 0)
        return false;

    guard.changed = true;
    prepareEngine (rate);

    if (midiSource)
    {
        // With the open end off, the player stops by itself when the sequence is over.
        // dispatchPlayer() takes that as its sign to release the voices into the tail. The player
        // is set up only after prepareEngine(), which prepares it anew.
        parts.midiPlayer.setOpenEnded (false);
        parts.midiPlayer.setPlaybackRate (speed);
        parts.midiPlayer.setPositionSeconds (0.0);
        parts.midiPlayer.setPlaying (true);
    }

    const bool audioSolo = parts.audioTrackEngine.anySolo();
    bool slotSolo = false;
    if (! fileSource)
    {
        const juce::ScopedLock sl (parts.trackSlots.getListLock());
        for (auto& slot : parts.trackSlots.getListLocked())
            slotSolo = slotSolo || slot->isSoloed();
    }
    // A solo counts across both kinds of track. The slots get the combined flag, and the audio
    // tracks are told of a soloed slot through their context, so a solo on one side silences the
    // other.
    const bool anySolo = audioSolo || slotSolo;

    return writeWavReplacing (target, rate, 24, [&] (juce::AudioFormatWriter& writer)
    {
        // `t` counts output seconds and is compared with the file's duration, while `p` counts
        // song seconds for the audio tracks. At 48000 Hz and speed 1.5, one block of 512 moves `t`
        // by about 0.0107 and `p` by 0.016.
        double t = 0.0, p = 0.0;
        for (juce::int64 done = 0; done < total; done += offlineBlock)
        {
            const int n = (int) std::min<juce::int64> (offlineBlock, total - done);
            juce::AudioBuffer<float> block (mix.mix.getArrayOfWritePointers(), 2, n);
            block.clear();
            mix.sendA.clear (0, n);
            mix.sendB.clear (0, n);

            if (fileSource)
            {
                if (fileResampler != nullptr)
                    readResampledBlock (*fileResampler, block, n, t, fileDuration, rate);
                // The loaded file belongs to no track, so a soloed audio track silences it. It is
                // still read above, which keeps the resampler moving along with `t`.
                if (audioSolo)
                    block.clear();
            }
            else
            {
                if (midiSource)
                    mix.dispatchPlayer (block, n);
                const auto rendered = mix.renderSlots (block, n, anySolo, true);
                // Runs before the audio tracks are mixed in, so the room reverb colours the
                // instruments and not the clips. A clip's reverb send still counts towards keeping
                // the room out of the mix.
                if (midiSource)
                    mix.room (block, n, rendered.reverbSendInUse || parts.audioTrackEngine.hasActiveSend (0));
            }

            auto context = offlineTrackContext (rate, n, p, tempo, speed, slotSolo);
            context.sendABuffer = &mix.sendA;
            context.sendBBuffer = &mix.sendB;
            parts.audioTrackEngine.renderBlock (context, block, 0);

            // The returns need the sends of both the slots and the audio tracks, and the master
            // path needs the returns. Moved any earlier, this would lose the clips' sends for the
            // block.
            mix.sendReturns (n);

            mix.masterPath (block, n, true);

            if (! writer.writeFromFloatArrays (block.getArrayOfReadPointers(), 2, n))
                return false;

            t += n / rate;
            p += n / rate * speed;
        }
        return true;
    });
}

//==============================================================================
bool OfflineRender::renderRoleFilteredToWav (const juce::File& target, int startBar, int barCount, const juce::String& role,
                                             BedRenderResult* resultOut, double requestedRate, int /*ignoredBits*/,
                                             double tempoOverride, bool drumsBassOnly)
{
    BedRenderResult result;
    // Each way out passes through here, so the caller receives the result even for a failed
    // render, with whatever was filled in by then. A null pointer simply skips the copy.
    const auto finish = [&] (bool ok)
    {
        if (resultOut != nullptr)
            *resultOut = result;
        return ok;
    };

    if (target.getFullPathName().isEmpty() || parts.playback.isRecordingAudio())
        return finish (false);

    const juce::ScopedLock oneAtATime (renderLock);
    const bool handedOver = suspendLiveOutput();

    struct Snapshot
    {
        int index = 0;
        juce::String name, instrumentId;
        bool muted = false, soloed = false;
        int soundFontPreset = -1;
    };
    std::vector<Snapshot> snapshot;
    {
        const juce::ScopedLock sl (parts.trackSlots.getListLock());
        for (size_t i = 0; i < parts.trackSlots.getListLocked().size(); ++i)
        {
            const auto& slot = *parts.trackSlots.getListLocked()[i];
            snapshot.push_back ({ (int) i, slot.getTrackName(), slot.getInstrumentId(), slot.isMuted(), slot.isSoloed(),
                                  slot.getSoundFontPreset() });
        }
    }

    const double rate = renderRate (requestedRate, parts.device.getSampleRate());
    const double speed = renderSpeed (parts.transport.getPlaybackRate());
    const double liveTempo = parts.transport.getBpm();
    const double sequenceTempo = parts.midiPlayer.getBpm();
    double baseTempo = liveTempo > 0.0 ? liveTempo : (sequenceTempo > 0.0 ? sequenceTempo : 120.0);
    baseTempo = juce::jlimit (20.0, 320.0, baseTempo);
    // An override wins and is limited to 20..320 BPM. Otherwise the bed follows the live speed, so
    // a song at 120 BPM played at speed 1.25 renders at 150.
    const double tempo = tempoOverride > 0.0 ? juce::jlimit (20.0, 320.0, tempoOverride) : speed * baseTempo;
    int beatsPerBar = parts.midiPlayer.isLoaded() ? parts.midiPlayer.getNumerator()
                                                   : parts.audioTrackEngine.beatsPerBar.load();
    if (beatsPerBar < 1 || beatsPerBar > 16)
        beatsPerBar = 4;

    // Bars count from 1, and anything lower is taken as bar 1. Bar 5 for 4 bars of 4 beats at 120
    // BPM gives beats 16 to 32, a start at 8 s and, at 48000 Hz, 384000 samples.
    const double startBeat = (juce::jmax (startBar, 1) - 1) * (double) beatsPerBar;
    const double lengthBeats = juce::jmax (barCount, 1) * (double) beatsPerBar;
    const double endBeat = startBeat + lengthBeats;
    const double startSeconds = 60.0 / tempo * startBeat;
    const auto total = (juce::int64) std::llround (60.0 / tempo * lengthBeats * rate);
    // The audio tracks and the player may have different tempos of their own, so each gets its own
    // rate. With the bed at 150 BPM, a base of 120 and a sequence at 100, beat 16 lies at 6.4 s of
    // output, audioRate is 1.25 and playerRate 1.5. The player then starts at 9.6 s of its own
    // time, which is 6.4 times 1.5.
    const double audioRate = tempo / baseTempo;
    const double playerBpm = parts.midiPlayer.getBpm() > 0.0 ? parts.midiPlayer.getBpm() : baseTempo;
    const double playerRate = tempo / playerBpm;
    const double playerStart = 60.0 / playerBpm * startBeat;
    const double playerEnd = 60.0 / playerBpm * endBeat;

    // Built before the checks below, and the audio tracks' state is read before any mute is
    // applied, so it is the original state that goes back.
    Guard guard (*this, parts);
    guard.audioTracks = parts.audioTrackEngine.getTrackActivity (startBeat, endBeat, tempo);
    for (const auto& s : snapshot)
        guard.slotFlags.push_back ({ s.index, s.muted, s.soloed, s.soundFontPreset });

    // The one-hour limit keeps the bed, which is held in memory, bounded. It also lets the length
    // fit an int at usual rates: 192000 Hz gives 691200000 samples.
    if (! handedOver || total < 1 || total > (juce::int64) (rate * 3600.0))
        return finish (false);

    const bool midiLoaded = parts.midiPlayer.isLoaded();
    // Unlike in the project render, a loaded sequence wins over the audio file here. The file is
    // used only when there is no sequence.
    const bool fileOnly = ! midiLoaded && parts.playback.getAudioFile().isLoaded();
    const bool hasClips = parts.audioTrackEngine.hasClips();
    if (! midiLoaded && ! fileOnly && ! hasClips)
        return finish (false);

    result.renderedMidiOverMaster = midiLoaded && ! parts.playback.isMidiSequenceMode();
    result.audioFileOnly = fileOnly;

    if (midiLoaded)
    {
        parts.instruments.applyPendingGmPrograms();

        const juce::ScopedLock sl (parts.trackSlots.getListLock());
        for (auto& s : snapshot)
            if (juce::isPositiveAndBelow (s.index, (int) parts.trackSlots.getListLocked().size()))
            {
                // Names and instrument ids are read again because applying the pending programs
                // may have changed them, and the role matching below goes by both.
                s.name = parts.trackSlots.getListLocked()[(size_t) s.index]->getTrackName();
                s.instrumentId = parts.trackSlots.getListLocked()[(size_t) s.index]->getInstrumentId();
            }
    }

    // Which tracks fall silent for the bed.
    const auto trimmedRole = role.trim();
    if (drumsBassOnly || trimmedRole.isNotEmpty())
    {
        juce::uint16 windowMask = 0, wholeMask = 0;
        if (midiLoaded)
        {
            // Bit i of a mask stands for channel i, which plays slot i, so slots from 16 on count
            // as not playing. The second mask reaches back to the song's start, so the rhythm bed
            // also mutes a track whose notes all come before the window.
            windowMask = parts.midiPlayer.getActiveChannelMask (playerStart, playerEnd);
            if (drumsBassOnly)
                wholeMask = parts.midiPlayer.getActiveChannelMask (0.0, playerEnd);
        }

        // A file as the only source counts as one playing part that matches no role. The role can
        // then not cover everything, and the file remains in the bed.
        int playing = fileOnly ? 1 : 0, matched = 0;
        std::vector<int> slotsToMute;
        std::vector<AudioTrackActivity> tracksToMute;

        if (midiLoaded)
            for (const auto& s : snapshot)
            {
                if (s.muted)
                    continue;
                const bool inWindow = s.index < 16 && (windowMask & (1 << s.index)) != 0;
                const bool playsAtAll = s.index < 16 && (wholeMask & (1 << s.index)) != 0;
                // A match means the track is to be silenced: anything outside the rhythm section
                // for a drums and bass bed, otherwise the tracks that have the role. A role match
                // is muted even if it does not play in the window, but only playing tracks enter
                // the two counts.
                const bool match = drumsBassOnly ? (playsAtAll && ! isRhythmSectionTrack (s.name, s.instrumentId, s.index))
                                                 : trackHasRole (s.name, s.instrumentId, trimmedRole);
                if (inWindow)
                {
                    ++playing;
                    matched += match ? 1 : 0;
                }
                if (match)
                    slotsToMute.push_back (s.index);
            }

        for (const auto& t : guard.audioTracks)
        {
            if (t.mute)
                continue;
            // An audio track has no instrument id and no slot index, so the empty id and -1 leave
            // its name as the only thing to go by.
            const bool match = drumsBassOnly ? (t.active && ! isRhythmSectionTrack (t.name, {}, -1))
                                             : trackHasRole (t.name, {}, trimmedRole);
            if (t.active)
            {
                ++playing;
                matched += match ? 1 : 0;
            }
            if (match)
                tracksToMute.push_back (t);
        }

        // Muting all that plays would leave silence, so the bed becomes the full mix and the
        // result says so. With three tracks playing and three matches nothing is muted; with two
        // matches, those two are. A drums and bass bed skips this rule.
        if (! drumsBassOnly && playing > 0 && matched >= playing)
        {
            result.roleCoversAllPlaying = result.fullMix = true;
        }
        else if (slotsToMute.empty() && tracksToMute.empty())
        {
            result.fullMix = ! drumsBassOnly;
        }
        else
        {
            // Raised before the first mute, so that leaving at any later point puts the flags
            // back.
            guard.mutesChanged = true;
            {
                const juce::ScopedLock sl (parts.trackSlots.getListLock());
                for (const auto index : slotsToMute)
                    if (juce::isPositiveAndBelow (index, (int) parts.trackSlots.getListLocked().size()))
                    {
                        auto& slot = *parts.trackSlots.getListLocked()[(size_t) index];
                        slot.setMute (true);
                        // A muted track that kept its solo would still count as a solo further
                        // down and silence the tracks the bed is meant to hold. The audio tracks
                        // below are treated the same way.
                        slot.setSolo (false);
                        ++result.mutedTrackSlots;
                        result.mutedTrackNames.add (slot.getTrackName());
                    }
            }
            for (const auto& t : tracksToMute)
            {
                parts.audioTrackEngine.setTrackMute (t.trackId, true);
                if (t.solo)
                    parts.audioTrackEngine.setTrackSolo (t.trackId, false);
                ++result.mutedAudioTracks;
                result.mutedTrackNames.add (t.name);
            }
        }
    }

    // The audio file, when it is the only source.
    std::unique_ptr<juce::AudioFormatReader> directReader;
    std::unique_ptr<juce::AudioFormatReaderSource> fileReader;
    std::unique_ptr<juce::ResamplingAudioSource> fileResampler;
    double fileDuration = 0.0;
    juce::int64 fileStart = 0, fileLength = 0;
    if (fileOnly)
    {
        const auto path = parts.playback.getLoadedAudioFilePath();
        if (path.isNotEmpty() && util::notARegularFile (juce::File (path)).isEmpty())
        {
            std::unique_ptr<juce::AudioFormatReader> reader (parts.formatManager.createReaderFor (juce::File (path)));
            if (reader != nullptr && reader->lengthInSamples >= 1 && reader->sampleRate > 0.0)
            {
                const auto fileRate = reader->sampleRate;
                // File samples used per output sample. A 44100 Hz file in a 48000 Hz render at
                // unchanged tempo gives 0.91875 and goes through the resampler. A ratio of 1 is
                // read directly, so its samples are not interpolated.
                const double ratio = fileRate / rate * audioRate;
                fileLength = reader->lengthInSamples;
                fileDuration = (double) fileLength / fileRate / audioRate;
                // Output seconds times audioRate are song seconds, and times the file's rate they
                // are file samples. The start may lie past the end of the file, hence the limit
                // where the resampler's source is positioned.
                fileStart = std::llround (fileRate * audioRate * startSeconds);
                if (std::abs (ratio - 1.0) < 1e-9)
                {
                    directReader = std::move (reader);
                }
                else
                {
                    fileReader = std::make_unique<juce::AudioFormatReaderSource> (reader.release(), true);
                    fileReader->setLooping (false);
                    fileReader->setNextReadPosition (juce::jlimit<juce::int64> (0, fileLength, fileStart));
                    fileResampler = std::make_unique<juce::ResamplingAudioSource> (fileReader.get(), false, 2);
                    fileResampler->setResamplingRatio (ratio);
                    fileResampler->prepareToPlay (offlineBlock, rate);
                }
            }
        }
        if (directReader == nullptr && fileResampler == nullptr && ! hasClips)
            return finish (false);
    }

    Mix mix (parts, rate, false);
    mix.copyChains (! fileOnly);

    guard.changed = true;
    prepareEngine (rate);

    const bool audioSolo = parts.audioTrackEngine.anySolo();
    bool slotSolo = false;
    if (! fileOnly)
    {
        const juce::ScopedLock sl (parts.trackSlots.getListLock());
        for (auto& slot : parts.trackSlots.getListLocked())
            slotSolo = slotSolo || slot->isSoloed();
    }
    const bool anySolo = audioSolo || slotSolo;

    // Up to half a second before the start is rendered and thrown away, so that voices and effects
    // are already sounding when the bed begins. Bar 2 at 120 BPM starts at 2 s and gets 0.5 s,
    // 24000 samples at 48000 Hz. The factor 0.9 keeps an early start from reaching back to zero.
    const auto preRoll = startBar > 1 && (midiLoaded || hasClips)
                             ? (juce::int64) std::llround (juce::jmin (0.9 * startSeconds, 0.5) * rate)
                             : (juce::int64) 0;

    if (midiLoaded)
    {
        parts.midiPlayer.setOpenEnded (true);
        parts.midiPlayer.setPlaybackRate (playerRate);
        // The seek lands 1e-7 s early, so that rounding cannot put the position just behind a note
        // at the start of the pre-roll. A bed without a pre-roll begins at bar 1, where the
        // position is simply 0.
        if (preRoll > 0)
            parts.midiPlayer.seekWithChase (
                juce::jmax (playerStart - (double) preRoll / rate * playerRate - 1e-7, 0.0));
        else
            parts.midiPlayer.setPositionSeconds (0.0);
        parts.midiPlayer.setPlaying (true);
    }

    // Leaves one block in `mix.mix` for the caller to copy or drop. `q` is the position in song
    // seconds for the audio tracks, and `offset` counts output samples from the bed's start and is
    // used only for the file.
    const auto renderBedBlock = [&] (int n, double q, bool inPreRoll, juce::int64 offset)
    {
        juce::AudioBuffer<float> block (mix.mix.getArrayOfWritePointers(), 2, n);
        block.clear();

        if (fileOnly)
        {
            // The file is not read during the pre-roll. Its resampler only moves forward and
            // already stands at the bed's start, so reading here would make the file run ahead of
            // the clips.
            if (! inPreRoll)
            {
                if (directReader != nullptr)
                {
                    const auto a = fileStart + offset;
                    // Reads no further than the file's last sample. What remains of the block
                    // stays silent from the clear above.
                    if (a >= 0 && a < fileLength)
                        directReader->read (&block, 0, (int) std::min<juce::int64> (fileLength - a, n), a, true, true);
                }
                else if (fileResampler != nullptr)
                {
                    const double t = (double) offset / rate + startSeconds;
                    readResampledBlock (*fileResampler, block, n, t, fileDuration, rate);
                }
            }
            if (audioSolo)
                block.clear();
        }
        else
        {
            if (midiLoaded && parts.midiPlayer.isPlaying())
                mix.dispatchPlayer (block, n);
            mix.renderSlots (block, n, anySolo, false);
            // A bed carries no sends, so only a chain's reverb keeps the room reverb out.
            if (midiLoaded)
                mix.room (block, n, false);
        }

        parts.audioTrackEngine.renderBlock (offlineTrackContext (rate, n, q, baseTempo, audioRate, slotSolo), block, 0);

        mix.masterPath (block, n, false);
    };

    if (preRoll > 0)
    {
        double q = juce::jmax ((startSeconds - (double) preRoll / rate) * audioRate, 0.0);
        for (juce::int64 done = 0; done < preRoll; done += offlineBlock)
        {
            const int n = (int) std::min<juce::int64> (offlineBlock, preRoll - done);
            renderBedBlock (n, q, true, 0);
            q += n / rate * audioRate;
        }
        // Adding up the blocks leaves a small rounding error, so the player is set to the exact
        // start again. It stands 5e-8 s short of it, which keeps a note on the first beat ahead of
        // the position and inside the bed.
        if (midiLoaded)
            parts.midiPlayer.setPositionForOfflineRender (juce::jmax (playerStart - 5e-8, 0.0));
    }

    // The whole bed is kept in memory because its mean and its peak are known only once the last
    // block is rendered.
    juce::AudioBuffer<float> bed (2, (int) total);
    bed.clear();
    double q = audioRate * startSeconds;
    for (juce::int64 offset = 0; offset < total; offset += offlineBlock)
    {
        const int n = (int) std::min<juce::int64> (offlineBlock, total - offset);
        renderBedBlock (n, q, false, offset);
        for (int c = 0; c < 2; ++c)
            bed.copyFrom (c, (int) offset, mix.mix, c, 0, n);
        q += n / rate * audioRate;
    }

    // DC removal, a -3 dBFS ceiling and a 2 ms fade-out.
    const int length = (int) total;
    for (int c = 0; c < 2; ++c)
    {
        auto* s = bed.getWritePointer (c);
        double sum = 0.0;
        for (int i = 0; i < length; ++i)
        {
            // A single NaN or infinity would spoil the sum and, through the mean, each sample of
            // the channel, so such samples become silence before they are added.
            if (! std::isfinite (s[i]))
                s[i] = 0.0f;
            sum += s[i];
        }
        const auto mean = (float) (sum / (double) length);
        if (std::abs (mean) > 1e-9f)
            juce::FloatVectorOperations::add (s, -mean, length);
    }

    // Measured after the DC removal, which shifts the peaks. The gain only turns down: a peak of
    // 1.0 is scaled by 0.7079, one of 0.5 is left alone. Both channels get the same gain, which
    // keeps the stereo balance.
    const float peakBefore = bed.getMagnitude (0, length);
    if (peakBefore > 0.7079f)
        bed.applyGain (0.7079f / peakBefore);

    // 96 samples at 48000 Hz, and no more than the bed holds, so the write pointer below cannot
    // start before the buffer.
    const int fade = (int) std::min<juce::int64> (std::llround (rate * 0.002), total);
    for (int c = 0; c < 2; ++c)
    {
        auto* s = bed.getWritePointer (c, length - fade);
        // A raised cosine that falls from exactly 1 at the first sample to 0 at the last. Dividing
        // by fade - 1 would fail for a single sample, which is therefore set to zero on its own.
        if (fade > 1)
            for (int i = 0; i < fade; ++i)
                s[i] *= (float) ((std::cos (i * juce::MathConstants<double>::pi / (fade - 1)) + 1.0) * 0.5);
        else if (fade == 1)
            s[0] = 0.0f;
    }

    // Peak and level are taken after the ceiling and the fade, so they describe what goes to the
    // writer. The RMS is taken over both channels together, hence the division by twice the
    // length.
    result.peak = bed.getMagnitude (0, length);
    double squares = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            squares += (double) bed.getSample (c, i) * bed.getSample (c, i);
    result.rms = (float) std::sqrt (squares / (2.0 * (double) length));

    const bool written = writeWavReplacing (target, rate, 16, [&] (juce::AudioFormatWriter& writer)
                                            { return writer.writeFromAudioSampleBuffer (bed, 0, length); });
    if (written)
    {
        result.written = true;
        result.numSamples = total;
    }

    // The live state goes back before the function returns its result. Clearing the flags keeps
    // the destructor from preparing the engine and stopping voices a second time once the live
    // output is running again.
    guard.restore();
    guard.mutesChanged = guard.changed = false;
    return finish (written);
}
} // namespace hxv
