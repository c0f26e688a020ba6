/*
 * Keeps the list of audio tracks and the values set on them. A change to the list builds a new one
 * and publishes it through storeTrackList, while mix settings reach a node through findTrack and
 * are stored in its atomics without a new list. Objects that get replaced go to retireAudio or
 * retireFxChain and wait until collectRetired finds no other holder. That call has to be repeated,
 * because one pass leaves behind whatever a block was still using.
 */
#include "engine/tracks/AudioTrackEngine.h"

#include "dsp/AudioFileChecks.h"
#include "dsp/MixLimits.h"
#include "engine/tracks/AudioTrackNode.h"
#include "engine/tracks/AudioTrackRecordingSession.h"
#include "util/Json.h"

#include <cmath>

// The track list, the settings and queries of the message thread, the chains and retirement.
namespace hxv
{
namespace
{

// juce::jlimit would let NaN through, since every comparison with NaN is false, so this has to run
// before the clamp. An infinity also gives the fallback, not the nearest limit.
float finiteOr (float value, float fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
}

/** Keeps, from a retired list, what someone else still holds; returns the rest to be released. */
template <typename Pointer>
std::vector<Pointer> takeUnheld (const EngineSpinLock& lock, std::vector<Pointer>& retired)
{
    std::vector<Pointer> released, kept;
    // Declared after both vectors, so the lock is released before either of them is destroyed.
    const EngineSpinLock::ScopedLock sl (lock);
    for (auto& entry : retired)
    {
        if (entry == nullptr)
            continue;
        (entry.use_count() > 1 ? kept : released).push_back (std::move (entry));
    }
    // The retired list gets back the entries to try again next time, and kept takes the old
    // vector, whose entries are all null by now. The caller destroys the released ones outside the
    // lock.
    retired.swap (kept);
    return released;
}
} // namespace

AudioTrackEngine::AudioTrackEngine()
{
    dsp::registerCheckedFormats (formatManager);
    // Empty but not null: findTrack and the queries dereference the snapshot without a check, so a
    // list stored later has to exist too.
    trackList = std::make_shared<TrackList>();
    trackScratch.setSize (2, 512);
    inputScratch.setSize (2, 512);
    trackScratch.clear();
    inputScratch.clear();
}

AudioTrackEngine::~AudioTrackEngine()
{
    // Takes are ended first, without adding clips, while the recorder thread and the track list
    // still exist.
    stopRecording (false);
    if (recorderThread != nullptr)
    {
        // Never killed: a thread stuck in a disk write is let go and ends by itself.
        recorderThread->signalThreadShouldExit();
        if (! recorderThread->waitForThreadToExit (2000))
            recorderThread.release();
    }
    collectRetired();
    // This drops the engine's own references even to objects still held elsewhere; those live on
    // until their last holder lets go.
    retiredAudio.clear();
    retiredFxChains.clear();
    trackList.reset();
}

//==============================================================================
void AudioTrackEngine::storeTrackList (std::shared_ptr<TrackList> list)
{
    // The old list is retired, not released, because a block may still be walking it.
    retireAudio (swapUnder (trackListLock, trackList, TrackListPtr (std::move (list))));
}

AudioTrackEngine::TrackListPtr AudioTrackEngine::getTrackListSnapshot() const noexcept
{
    return copyUnder (trackListLock, trackList);
}

int AudioTrackEngine::addTrack (const juce::String& name, int id)
{
    if (id > 0)
    {
        // Raises the counter above an id chosen by the caller, so that the next automatic id does
        // not repeat it: counter 3 and id 7 give 8, while id 2 leaves 3. A failed exchange reloads
        // next, and the loop condition then checks whether the counter has already passed the id.
        for (int next = nextTrackId.load(); next <= id;)
            if (nextTrackId.compare_exchange_weak (next, id + 1))
                break;

        // Adding an id that exists is at most a rename. An empty name leaves the old one, and the
        // node keeps its clips and effects.
        if (auto existing = findTrack (id))
        {
            if (name.isNotEmpty())
                existing->setName (name);
            return id;
        }
    }
    else
    {
        // Zero or a negative id asks for an automatic one.
        id = nextTrackId.fetch_add (1);
    }

    // Only the message thread writes the list, so building the copy outside the lock loses nothing.
    auto node = std::make_shared<TrackNode> (id);
    // The node is named before it is published. Without a name, id 4 becomes "Audio 4".
    node->setName (name.isNotEmpty() ? name : "Audio " + juce::String (id));
    auto current = getTrackListSnapshot();
    // Copies the pointers, not the nodes, so the old and the new list share the existing tracks
    // and a setting stored in a node shows through both.
    auto list = std::make_shared<TrackList> (current != nullptr ? *current : TrackList());
    list->push_back (std::move (node));
    storeTrackList (std::move (list));
    return id;
}

void AudioTrackEngine::applyTrackState (const AudioTrackState& state)
{
    // The id in the state may be zero, so the setters below use the one addTrack returned. Going
    // through them puts restored values under the same limits as live edits. Clips and effects are
    // not touched.
    const int id = addTrack (state.name, state.id);
    auto node = findTrack (id);
    if (node == nullptr)
        return;

    setTrackGain (id, state.volume);
    setTrackPan (id, state.pan);
    setTrackMute (id, state.mute);
    setTrackSolo (id, state.solo);
    setTrackArmed (id, state.armed);
    setTrackInputTrimDb (id, state.inputTrimDb);
    setTrackGainTrimDb (id, state.gainTrimDb);
    setTrackPhaseInvert (id, state.phaseInvert);
    setTrackHpfMode (id, state.hpfMode);
    setTrackHighPassHz (id, state.hpfCutoffHz);
    setTrackLowPassHz (id, state.lpfCutoffHz);
    setTrackInput (id, state.inputChannel, state.stereoInput);
    setTrackMonitorMode (id, state.monitorMode);
    setTrackSend (id, 0, state.sendA);
    setTrackSend (id, 1, state.sendB);
}

// Leaves out the first node with this id and keeps the others in order. An unknown id publishes
// nothing and gives false.
bool AudioTrackEngine::removeTrack (int id)
{
    auto current = getTrackListSnapshot();
    auto list = std::make_shared<TrackList>();
    std::shared_ptr<TrackNode> removed;
    for (const auto& node : *current)
    {
        if (node->id == id && removed == nullptr)
            removed = node;
        else
            list->push_back (node);
    }

    if (removed == nullptr)
        return false;

    // Published before the node gives up its chain, so snapshots taken from here on no longer lead
    // to it. The old list, now retired, still holds the node for a block in progress.
    storeTrackList (std::move (list));
    retireTrackResources (*removed);
    return true;
}

void AudioTrackEngine::clearTracks()
{
    stopRecording (false);
    // Taken before the empty list is published, so that the nodes can still be reached below.
    // Automatic ids then start again from 1.
    auto old = getTrackListSnapshot();
    storeTrackList (std::make_shared<TrackList>());
    nextTrackId.store (1);
    for (const auto& node : *old)
        retireTrackResources (*node);
}

// The clip list stays in the node, so a block that holds the node can finish with it. The retired
// list gets its own reference to each asset, so freeing the node is not what destroys the audio.
void AudioTrackEngine::retireTrackResources (TrackNode& node)
{
    if (auto clips = node.getClipList())
        for (const auto& entry : *clips)
            if (entry.asset != nullptr)
                retireAudio (entry.asset);
    retireFxChain (node.swapFxChain (nullptr));
}

// The local pointer keeps the list alive during the walk, and the returned reference keeps the
// node alive even if the track is removed meanwhile. An unknown id gives null, which withTrack
// turns into doing nothing.
std::shared_ptr<AudioTrackEngine::TrackNode> AudioTrackEngine::findTrack (int id) const
{
    auto list = getTrackListSnapshot();
    for (const auto& node : *list)
        if (node->id == id)
            return node;
    return {};
}

std::vector<int> AudioTrackEngine::getTrackIds() const
{
    std::vector<int> ids;
    for (const auto& node : *getTrackListSnapshot())
        ids.push_back (node->id);
    return ids;
}

int AudioTrackEngine::getTrackCount() const
{
    return (int) getTrackListSnapshot()->size();
}

//==============================================================================
void AudioTrackEngine::setTrackGain (int id, float gain)
{
    withTrack (id, [&] (TrackNode& t) { t.volume.store (Audio::limitMixGain (gain, 0.8f)); });
}

void AudioTrackEngine::setTrackPan (int id, float pan)
{
    withTrack (id, [&] (TrackNode& t) { t.pan.store (Audio::limitPan (pan)); });
}

void AudioTrackEngine::setTrackMute (int id, bool mute)
{
    withTrack (id, [&] (TrackNode& t) { t.mute.store (mute); });
}

void AudioTrackEngine::setTrackSolo (int id, bool solo)
{
    withTrack (id, [&] (TrackNode& t) { t.solo.store (solo); });
}

void AudioTrackEngine::setTrackArmed (int id, bool armed)
{
    withTrack (id, [&] (TrackNode& t) { t.armed.store (armed); });
}

void AudioTrackEngine::setTrackSend (int id, int which, float level)
{
    // Send 0 is sendA and send 1 is sendB; another index is ignored.
    if (which != 0 && which != 1)
        return;
    withTrack (id, [&] (TrackNode& t)
    {
        (which == 0 ? t.sendA : t.sendB).store (Audio::limitSendLevel (level));
    });
}

void AudioTrackEngine::setTrackInputTrimDb (int id, float db)
{
    // -40 becomes -24, 30 becomes 24 and NaN becomes 0 dB.
    withTrack (id, [&] (TrackNode& t) { t.inputTrimDb.store (juce::jlimit (-24.0f, 24.0f, finiteOr (db, 0.0f))); });
}

void AudioTrackEngine::setTrackGainTrimDb (int id, float db)
{
    withTrack (id, [&] (TrackNode& t) { t.gainTrimDb.store (juce::jlimit (-24.0f, 24.0f, finiteOr (db, 0.0f))); });
}

void AudioTrackEngine::setTrackPhaseInvert (int id, bool invert)
{
    withTrack (id, [&] (TrackNode& t) { t.phaseInvert.store (invert); });
}

void AudioTrackEngine::setTrackHpfMode (int id, int mode)
{
    withTrack (id, [&] (TrackNode& t) { t.hpfMode.store (mode); });
}

void AudioTrackEngine::setTrackHighPassHz (int id, float hz)
{
    // 0 is a value of its own outside the range: zero, negative or non-finite input is stored as
    // 0, whereas 5 Hz is raised to 20.
    const float stored = std::isfinite (hz) && hz > 0.0f ? juce::jlimit (20.0f, 2000.0f, hz) : 0.0f;
    withTrack (id, [&] (TrackNode& t) { t.hpfCutoffHz.store (stored); });
}

void AudioTrackEngine::setTrackLowPassHz (int id, float hz)
{
    // Zero has no special case here and becomes 400. A non-finite value goes to the top of the
    // range.
    const float stored = std::isfinite (hz) ? juce::jlimit (400.0f, 20000.0f, hz) : 20000.0f;
    withTrack (id, [&] (TrackNode& t) { t.lpfCutoffHz.store (stored); });
}

void AudioTrackEngine::setTrackInput (int id, int channel, bool stereo)
{
    withTrack (id, [&] (TrackNode& t)
    {
        // Channels count from zero. Just the lower end is limited here; getRequiredInputChannels
        // caps what is asked of the device.
        t.inputChannel.store (juce::jmax (0, channel));
        t.stereoInput.store (stereo);
    });
}

void AudioTrackEngine::setTrackMonitorMode (int id, int mode)
{
    withTrack (id, [&] (TrackNode& t) { t.monitorMode.store (mode); });
}

void AudioTrackEngine::setTrackName (int id, const juce::String& name)
{
    withTrack (id, [&] (TrackNode& t) { t.setName (name); });
}

// Unknown ids are skipped, and when a track is listed twice the later entry stands.
void AudioTrackEngine::setMuteSoloList (const std::vector<AudioTrackMuteSolo>& flags)
{
    for (const auto& f : flags)
        withTrack (f.trackId, [&] (TrackNode& t)
        {
            t.mute.store (f.mute);
            t.solo.store (f.solo);
        });
}

//==============================================================================
bool AudioTrackEngine::getTrackState (int id, AudioTrackState& out) const
{
    // When the track does not exist, out is left untouched. The fields are loaded one at a time,
    // so a setter on another thread can fall between two of them.
    auto node = findTrack (id);
    if (node == nullptr)
        return false;

    const auto& t = *node;
    out.id = t.id;
    out.name = t.getName();
    out.volume = t.volume.load();
    out.pan = t.pan.load();
    out.mute = t.mute.load();
    out.solo = t.solo.load();
    out.armed = t.armed.load();
    out.inputTrimDb = t.inputTrimDb.load();
    out.gainTrimDb = t.gainTrimDb.load();
    out.phaseInvert = t.phaseInvert.load();
    out.hpfMode = t.hpfMode.load();
    out.hpfCutoffHz = t.hpfCutoffHz.load();
    out.lpfCutoffHz = t.lpfCutoffHz.load();
    out.inputChannel = t.inputChannel.load();
    out.stereoInput = t.stereoInput.load();
    out.monitorMode = t.monitorMode.load();
    out.sendA = t.sendA.load();
    out.sendB = t.sendB.load();
    return true;
}

AudioTrackMeters AudioTrackEngine::getTrackMeters (int id) const
{
    // An unknown id gives the default meters. The relaxed loads set no order between the values,
    // so they may come from different blocks.
    AudioTrackMeters result;
    if (auto node = findTrack (id))
        for (size_t i = 0; i < result.values.size(); ++i)
            result.values[i] = node->meters[i].load (std::memory_order_relaxed);
    return result;
}

int AudioTrackEngine::getRequiredInputChannels() const
{
    // Finds the highest channel an armed track reaches: a stereo track on channel 2 needs 2 + 1 +
    // 1 = 4. The result stays within 1 to 16, so it is 1 with nothing armed.
    int need = 1;
    for (const auto& t : *getTrackListSnapshot())
        if (t->armed.load())
            need = juce::jmax (need, juce::jmax (t->inputChannel.load(), 0) + 1 + (t->stereoInput.load() ? 1 : 0));
    return juce::jmin (need, 16);
}

bool AudioTrackEngine::hasArmedTracks() const
{
    for (const auto& t : *getTrackListSnapshot())
        if (t->armed.load())
            return true;
    return false;
}

bool AudioTrackEngine::hasClips() const
{
    for (const auto& t : *getTrackListSnapshot())
        if (auto clips = t->getClipList(); clips != nullptr && ! clips->empty())
            return true;
    return false;
}

bool AudioTrackEngine::anySolo() const noexcept
{
    // Holding the snapshot in a local keeps the nodes alive for the whole loop, even if the
    // message thread publishes a new list.
    const auto list = getTrackListSnapshot();
    for (const auto& t : *list)
        if (t->solo.load())
            return true;
    return false;
}

bool AudioTrackEngine::hasActiveSend (int send) const noexcept
{
    if (send != 0 && send != 1)
        return false;

    // A muted track does not count, whatever its send level, and solo is not looked at. The
    // threshold of 0.0001 lies 80 dB below unity gain.
    const auto list = getTrackListSnapshot();
    for (const auto& t : *list)
        if (! t->mute.load() && (send == 0 ? t->sendA : t->sendB).load() > 0.0001f)
            return true;
    return false;
}

//==============================================================================
bool AudioTrackEngine::setTrackFxChainJson (int id, const juce::String& text)
{
    // Blank text is a request to clear, handled below. Parsed text that is not a non-empty array
    // clears the chain as well, through setTrackFxChain.
    if (text.trim().isNotEmpty())
        return setTrackFxChain (id, util::parseJson (text));

    auto node = findTrack (id);
    if (node == nullptr)
        return false;
    retireFxChain (node->swapFxChain (nullptr));
    return true;
}

bool AudioTrackEngine::setTrackFxChain (int id, const juce::var& units)
{
    auto node = findTrack (id);
    if (node == nullptr)
        return false;

    if (! units.isArray() || units.size() == 0)
    {
        retireFxChain (node->swapFxChain (nullptr));
        return true;
    }

    // An unchanged request keeps the running chain, so its effects are not restarted. That takes a
    // chain that is not dirty, the same text, a rate within half a hertz and a block size at least
    // as large: one built for 512 samples serves 256 but not 1024.
    const auto text = juce::JSON::toString (units, true);
    const double rate = preparedRate.load();
    const int block = preparedBlockSize.load();
    if (auto current = node->getFxChain())
        if (! current->dirty.load() && current->sourceJson == text && std::abs (current->sampleRate - rate) < 0.5
            && current->blockSize >= block)
            return true;

    // The chain is built before the swap, so the track keeps its old one until the new one is
    // ready.
    retireFxChain (node->swapFxChain (buildTrackFxChain (units, rate, block)));
    return true;
}

bool AudioTrackEngine::setTrackFxParameter (int id, const juce::String& unitId, const juce::String& key, float value)
{
    auto node = findTrack (id);
    // Holding the chain here keeps it alive through the call, even if it is swapped out of the
    // node meanwhile.
    auto chain = node != nullptr ? node->getFxChain() : nullptr;
    return chain != nullptr && chain->setParameter (unitId, key, value);
}

void AudioTrackEngine::clearTrackFxChain (int id)
{
    withTrack (id, [&] (TrackNode& t) { retireFxChain (t.swapFxChain (nullptr)); });
}

// 0 stands both for an unknown track and for a track without a chain.
int AudioTrackEngine::getTrackFxUnitCount (int id) const
{
    auto node = findTrack (id);
    auto chain = node != nullptr ? node->getFxChain() : nullptr;
    return chain != nullptr ? (int) chain->units.size() : 0;
}

//==============================================================================
void AudioTrackEngine::retireFxChain (std::shared_ptr<TrackFxChain> chain)
{
    // Null is accepted so that callers can pass on the result of a swap unchecked, as when a track
    // gets its first chain.
    if (chain == nullptr)
        return;
    const EngineSpinLock::ScopedLock sl (retiredChainLock);
    retiredFxChains.push_back (std::move (chain));
}

void AudioTrackEngine::retireAudio (std::shared_ptr<const void> object)
{
    if (object == nullptr)
        return;
    const EngineSpinLock::ScopedLock sl (retiredAudioLock);
    // Track lists and decoded assets share this queue as pointers to void; a shared_ptr remembers
    // its deleter, so each is still destroyed as its real type.
    retiredAudio.push_back (std::move (object));
}

int AudioTrackEngine::collectRetired()
{
    // The two locks are taken one after the other, not nested, and both are free again before
    // anything is destroyed.
    auto audio = takeUnheld (retiredAudioLock, retiredAudio);
    auto chains = takeUnheld (retiredChainLock, retiredFxChains);
    const int count = (int) (audio.size() + chains.size());
    // A freed list may hold the last reference to a node whose own lists and chain were retired
    // too; a further pass the next time picks those up.
    audio.clear();
    chains.clear();
    return count;
}
} // namespace hxv

