/*
 * Plays one SoundFont from queued note and controller events and adds the result to the caller's
 * audio buffer. Loading and sharing prepare a font first and swap only the pointer under the
 * render lock; unloading frees the old one after releasing it. renderBlock merely tries that lock:
 * if another thread holds it, the call returns at once, adding no sound and leaving the queue
 * unread. Otherwise it applies the waiting events, renders in chunks, filters them and mixes them
 * in. The render lock is taken before the font or state lock, and those two are never nested.
 */
#include "instruments/SoundFontPlayer.h"

#include "dsp/VectorMath.h"
#include "util/Utf8Text.h"

#include <cmath>
#include <thread>

namespace hxv
{
namespace
{
// In semitones. A glide decays exponentially and would never reach zero by itself, so anything
// this small counts as finished.
constexpr float glideEpsilon = 0.0005f;
constexpr int modulatedBlock = 64;
constexpr double vibratoRadiansPerSecond = 34.55751918948772; // 2 pi x 5.5 Hz

// One lock for every player: it guards the synth pointers while a font is shared, installed or freed,
// so a share never copies a bank that its owner is letting go.
juce::CriticalSection& fontLock()
{
    static juce::CriticalSection lock;
    return lock;
}

// Preset names are 8-bit text of no stated encoding: UTF-8 when valid, otherwise read as Latin-1.
juce::String presetName (const char (&name)[20])
{
    return util::textFromBytes (name, sizeof (name), util::BadUtf8::readAsLatin1).value_or (juce::String());
}

/** Adds gain × the interleaved frames to the two channels; each build runs it at its own width, with the
    same products and sums. */
ORVANE_VECTOR_CLONES
void addDeinterleaved (float* left, float* right, const float* interleaved, float gain, int frames) noexcept
{
    for (int i = 0; i < frames; ++i)
    {
        left[i] += gain * interleaved[2 * i];
        right[i] += gain * interleaved[2 * i + 1];
    }
}

// Both values run from 0 to 16383, and the squared product is the gain. Volume 8256 at full
// expression gives 0.504, squared about 0.254, or roughly -11.9 dB.
float channelVolume (int volume14, int expression14)
{
    const float v = (float) expression14 / 16383.0f * (float) volume14 / 16383.0f;
    return v * v;
}
} // namespace

SoundFontPlayer::SoundFontPlayer()
{
    // Room for 4096 stereo frames, so rendering works before prepareToPlay. The buffer must never
    // be empty: renderBlock advances by its capacity and would loop forever at zero.
    renderBuffer.assign (8192, 0.0f);
}

SoundFontPlayer::~SoundFontPlayer()
{
    unload();
}

//==============================================================================
bool SoundFontPlayer::loadFromFile (const juce::String& path, const std::atomic<bool>* cancel)
{
    // The old font goes first, so a failed or cancelled load leaves the player empty instead of
    // keeping the previous font.
    unload();

    // juce::File expects an absolute path, so a relative or empty one never reaches it and is
    // reported as not found.
    const bool absolute = path.isNotEmpty() && juce::File::isAbsolutePath (path);
    const auto file = absolute ? juce::File (path) : juce::File();
    juce::String error;
    if (! absolute || file.isDirectory() || ! file.existsAsFile())
        error = "SoundFont file not found: " + path;

    // The file is read before the render lock is taken, so a slow or damaged file never holds up a render.
    std::unique_ptr<SoundFontSynth> font;
    if (error.isEmpty())
        font = loadSoundFontFile (file, &error, cancel);

    return finishLoad (std::move (font), path, error);
}

bool SoundFontPlayer::loadFromStream (const SoundFontStream& stream, const juce::String& path)
{
    unload();

    juce::String error;
    auto font = loadSoundFont (stream, &error);
    return finishLoad (std::move (font), path, error);
}

bool SoundFontPlayer::finishLoad (std::unique_ptr<SoundFontSynth> font, const juce::String& path,
                                  const juce::String& error)
{
    // A null font is the only sign of failure; error text that comes with a usable font is ignored
    // and cleared by installSynth.
    if (font == nullptr)
    {
        const juce::ScopedLock sl (stateLock);
        lastError = error.isNotEmpty() ? error : juce::String ("Could not read " + path);
        return false;
    }

    installSynth (std::move (font), path);
    return true;
}

bool SoundFontPlayer::shareFrom (SoundFontPlayer& other)
{
    // Sharing with itself must stop here, because the unload below would free the very font to be
    // shared.
    if (&other == this)
        return loaded.load();

    unload();
    const auto otherPath = other.getFilePath();

    std::unique_ptr<SoundFontSynth> shared;
    {
        // The font lock covers only the copy. Installing under it would take the render lock after
        // the font lock, the reverse of installSynth and unload, and two threads could then
        // deadlock.
        const juce::ScopedLock fl (fontLock());
        if (other.synth != nullptr)
        {
            try
            {
                shared = other.synth->share();
            }
            catch (const std::bad_alloc&)
            {
                // Running out of memory is turned into the ordinary failure below, so callers see
                // false and not an exception.
                shared.reset();
            }
        }
    }

    if (shared == nullptr)
    {
        const juce::ScopedLock sl (stateLock);
        lastError = "The SoundFont to share is not loaded";
        return false;
    }

    selectedPreset = 0;
    installSynth (std::move (shared), otherPath);
    return true;
}

void SoundFontPlayer::installSynth (std::unique_ptr<SoundFontSynth> newSynth, const juce::String& path)
{
    // Fetched now because newSynth is moved from below, and the synth member may be replaced by
    // another thread once the render lock is released.
    const auto bank = newSynth->getSharedBank();
    newSynth->setMaxVoices (voiceLimit);
    newSynth->getChannel();

    {
        const juce::ScopedLock rl (renderLock);
        {
            const juce::ScopedLock fl (fontLock());
            synth = std::move (newSynth);
        }
        {
            const juce::ScopedLock sl (stateLock);
            filePath = path;
            lastError.clear();
        }
        presetChanged = false;
        loaded = true;
        applyOutputSettings();
        synth->getChannel().presetIndex = (uint16_t) juce::jmax (0, selectedPreset.load());
        // Drops events queued before this font arrived and puts controllers, glide and held keys
        // back to their defaults.
        playbackReset();
    }

    // Until this runs the list is still empty from the unload that precedes each install, so
    // selectPreset refuses every index.
    rebuildPresetList (*bank);
}

void SoundFontPlayer::unload()
{
    std::unique_ptr<SoundFontSynth> old;
    {
        const juce::ScopedLock rl (renderLock);
        {
            const juce::ScopedLock fl (fontLock());
            // Both locks are needed: the render lock keeps renderBlock off the synth, and the font
            // lock keeps another player's shareFrom from copying it. The move leaves the pointer
            // null, so the playbackReset below touches only the player's own state.
            old = std::move (synth);
        }
        loaded = false;
        {
            const juce::ScopedLock sl (stateLock);
            filePath.clear();
            presetList.clear();
        }
        selectedPreset = 0;
        presetChanged = false;
        playbackReset();
    }
    // A font's samples can be large: they are freed here, after the render lock is given back.
    freeSoundFont (std::move (old));
}

juce::String SoundFontPlayer::getLastError() const
{
    const juce::ScopedLock sl (stateLock);
    return lastError;
}

void SoundFontPlayer::prepareToPlay (double newSampleRate, int newBlockSize)
{
    // A larger work buffer is made before the render lock is taken and only swapped in under it.
    const int block = newBlockSize > 0 ? newBlockSize : blockSize;
    std::vector<float> larger (2 * (size_t) juce::jmax (block, 4096), 0.0f);

    const juce::ScopedLock rl (renderLock);
    if (newSampleRate > 0)
        sampleRate = newSampleRate;
    blockSize = block;

    // The buffer only grows. The smaller one ends up in `larger`, which is declared before the
    // lock and so destroyed after it: the memory is freed once the render lock is given back.
    if (renderBuffer.size() < larger.size())
        std::swap (renderBuffer, larger);

    if (synth != nullptr)
    {
        applyOutputSettings();
        // Preparing again with a channel in place keeps sounding notes, controllers and queued
        // events; playback is reset only when the channel has yet to be made.
        if (! synth->hasChannel())
        {
            synth->getChannel().presetIndex = (uint16_t) juce::jmax (0, selectedPreset.load());
            playbackReset();
        }
    }

    toneFilter.invalidate();
}

// The caller holds the render lock and has made sure there is a synth. The rate is cut to whole
// hertz, so 44100.5 becomes 44100, and anything below 1 falls back to 44100.
void SoundFontPlayer::applyOutputSettings()
{
    const auto wholeHertz = (float) (int) sampleRate;
    synth->setOutput (wholeHertz < 1.0f ? 44100.0f : wholeHertz, globalGainDb);
    synth->setMaxVoices (voiceLimit);
}

void SoundFontPlayer::rebuildPresetList (const SoundFontBank& bank)
{
    // The list is built before the state lock is taken, so readers wait only for the move. Each
    // index is the preset's position in the bank, the number selectPreset stores and noteOn
    // receives.
    std::vector<SoundFontPresetInfo> list;
    list.reserve (bank.presets.size());
    for (size_t i = 0; i < bank.presets.size(); ++i)
        list.push_back ({ (int) i, bank.presets[i].bank, bank.presets[i].presetNumber, presetName (bank.presets[i].presetName) });

    const juce::ScopedLock sl (stateLock);
    presetList = std::move (list);
}

//==============================================================================
void SoundFontPlayer::selectPreset (int index)
{
    if (index < 0 || index >= getNumPresets())
        return;
    // The index is stored before the flag is raised, so a render that sees the flag also reads the
    // new index.
    selectedPreset = index;
    presetChanged = true;
}

int SoundFontPlayer::findPreset (int bank, int program) const
{
    const juce::ScopedLock sl (stateLock);
    // If several presets share a bank and program, the first in bank order is returned.
    for (const auto& p : presetList)
        if (p.bank == bank && p.program == program)
            return p.index;
    return -1;
}

SoundFontPresetInfo SoundFontPlayer::getPresetInfo (int index) const
{
    const juce::ScopedLock sl (stateLock);
    if (index >= 0 && index < (int) presetList.size())
        return presetList[(size_t) index];
    // An unknown index yields a nameless entry in bank 0 with the index as its program, so callers
    // need no separate error path.
    return { index, 0, index, {} };
}

int SoundFontPlayer::getNumPresets() const
{
    const juce::ScopedLock sl (stateLock);
    return (int) presetList.size();
}

juce::String SoundFontPlayer::getFilePath() const
{
    const juce::ScopedLock sl (stateLock);
    return filePath;
}

//==============================================================================
void SoundFontPlayer::pushEvent (const SoundFontPlayerEvent& event)
{
    // Producers take turns through a spin word: 21 quick attempts, then a yield before each further one.
    uint32_t expected = 0;
    int attempts = 0;
    while (! pushLock.compare_exchange_weak (expected, 1, std::memory_order_acquire))
    {
        // A failed exchange writes the value it found into expected. Left at 1, the next attempt
        // would match a lock held by another producer and enter alongside it.
        expected = 0;
        if (++attempts > 20)
            std::this_thread::yield();
    }

    int start1, size1, start2, size2;
    eventQueue.prepareToWrite (1, start1, size1, start2, size2);
    // The free slot may lie in either region, depending on where the ring wraps. With no room the
    // event is dropped and the caller is not told. The spin word stays held until finishedWrite,
    // so two producers cannot claim one slot.
    if (size1 + size2 > 0)
    {
        events[(size_t) (size1 > 0 ? start1 : start2)] = event;
        eventQueue.finishedWrite (1);
    }

    pushLock.store (0, std::memory_order_release);
}

void SoundFontPlayer::queueNote (int key, float velocity)
{
    SoundFontPlayerEvent e;
    e.type = velocity <= 0.0f ? SoundFontPlayerEvent::noteOff : SoundFontPlayerEvent::noteOn;
    e.key = key;
    e.velocity = velocity;
    pushEvent (e);
}

void SoundFontPlayer::handleController (int controller, int value)
{
    SoundFontPlayerEvent e;
    e.type = SoundFontPlayerEvent::controller;
    e.key = juce::jlimit (0, 127, controller);
    e.value = juce::jlimit (0, 127, value);
    pushEvent (e);
}

// Moves the queue's read position, as renderBlock does, so callers must hold the render lock.
void SoundFontPlayer::discardQueuedEvents()
{
    eventQueue.finishedRead (eventQueue.getNumReady());
}

//==============================================================================
void SoundFontPlayer::allNotesOff()
{
    const juce::ScopedLock rl (renderLock);
    quickReleaseAll();
    playbackReset();
}

// Unlike allNotesOff, this keeps controllers, pitch wheel and queued events; it only silences
// voices and forgets held keys and the glide. The glide is zeroed before restoreTuning, which does
// not check it.
void SoundFontPlayer::stopAllVoices()
{
    const juce::ScopedLock rl (renderLock);
    quickReleaseAll();
    heldKeyCount.fill (0);
    heldKeysTotal = 0;
    lastNote = -1;
    glideSemitones = 0;
    restoreTuning();
}

void SoundFontPlayer::quickReleaseAll()
{
    if (synth == nullptr)
        return;
    for (auto& v : synth->getVoices())
    {
        // A voice in or past its release segment with a release time of 0 is taken to be fading
        // out already and is left alone.
        const bool inQuickRelease = v.ampEnv.segment >= SoundFontEnvelope::release && v.ampEnv.parameters.release == 0;
        if (v.playingPreset != -1 && ! inQuickRelease)
            synth->quickRelease (v);
    }
}

void SoundFontPlayer::resetSynthChannel()
{
    synth->setChannelVolume (1.0f);
    synth->setChannelPan (0.5f);
    synth->setPitchRange (2.0f);
    synth->setTuning (0.0f);
    synth->setPitchWheel (8192);
    auto& c = synth->getChannel();
    c.rpn = SoundFontChannel::noParameter;
    // Clears every bit but the sustain one, which is left for setSustain below to handle.
    c.dataEntry &= SoundFontChannel::sustainBit;
    synth->setSustain (false);
}

// These defaults mirror those of resetSynthChannel and must change with them: full volume and
// expression make gain 1, pan 8192 is the centre, and dataMsb 2 matches the two-semitone bend
// range. Parameter number 127/127 means none is selected, so a stray data entry does not alter the
// bend range.
void SoundFontPlayer::resetRenderState()
{
    heldKeyCount.fill (0);
    heldKeysTotal = 0;
    modulation = 0;
    portamentoOn = false;
    portamentoTime = 0;
    brightness = 64;
    volume14 = expression14 = 16383;
    pan14 = 8192;
    lastNote = -1;
    glideSemitones = 0;
    vibratoPhase = 0;
    baseTuning = 0;
    tuningOffsetActive = false;
    rpnMsb = rpnLsb = 127;
    dataMsb = 2;
    dataLsb = 0;

    toneFilter.reset();
}

void SoundFontPlayer::playbackReset()
{
    discardQueuedEvents();
    presetChanged = false;
    if (synth != nullptr)
    {
        resetSynthChannel();
        synth->getChannel().presetIndex = (uint16_t) juce::jmax (0, selectedPreset.load());
    }
    resetRenderState();
}

// Takes vibrato and glide back out of the channel tuning. It does nothing while modulation is up,
// since renderChunk then sets the tuning for each slice anyway. Callers zero glideSemitones first.
void SoundFontPlayer::restoreTuning()
{
    if (synth != nullptr && synth->hasChannel() && modulation == 0 && tuningOffsetActive)
    {
        synth->setTuning (baseTuning);
        tuningOffsetActive = false;
    }
}

void SoundFontPlayer::endGlide()
{
    glideSemitones = 0;
    restoreTuning();
}

//==============================================================================
void SoundFontPlayer::applyChannelVolume()
{
    synth->setChannelVolume (channelVolume (volume14, expression14));
}

void SoundFontPlayer::applyChannelPan()
{
    // 8192 / 16383 is slightly more than one half, so the centre is mapped to exactly 0.5.
    synth->setChannelPan (pan14 == 8192 ? 0.5f : juce::jlimit (0.0f, 1.0f, (float) pan14 / 16383.0f));
}

void SoundFontPlayer::setPitchBendRange (float semitones)
{
    synth->setPitchRange (juce::jlimit (0.0f, 24.0f, semitones));
}

void SoundFontPlayer::dispatch (const SoundFontPlayerEvent& e, int& noteOnsThisCall)
{
    const bool validKey = e.key >= 0 && e.key <= 127;
    const int preset = e.preset >= 0 ? e.preset : selectedPreset.load();

    if (e.type == SoundFontPlayerEvent::noteOn && e.velocity > 0.0f)
    {
        if (validKey)
        {
            heldKeyCount[(size_t) e.key] = (uint8_t) juce::jmin (255, heldKeyCount[(size_t) e.key] + 1);
            ++heldKeysTotal;
        }

        // Only a lone note glides. The total already includes this key, so more than 1 means
        // another is held; an earlier note-on in the same render call also counts as a chord.
        // After key 60, a new key 64 starts at -4 semitones and renderChunk lets that decay to 0.
        if (heldKeysTotal > 1 || noteOnsThisCall > 0)
        {
            endGlide();
        }
        else if (portamentoOn && portamentoTime > 0 && lastNote >= 0 && lastNote != e.key && synth != nullptr)
        {
            glideSemitones = (float) juce::jlimit (-24, 24, lastNote - e.key);
            synth->setTuning (baseTuning + glideSemitones);
            tuningOffsetActive = true;
        }
        ++noteOnsThisCall;
        lastNote = e.key;

        if (synth != nullptr)
        {
            synth->getChannel().presetIndex = (uint16_t) juce::jmax (0, preset);
            synth->noteOn (preset, e.key, e.velocity);
        }
        return;
    }

    switch (e.type)
    {
        // A note-on with zero velocity gets past the test above and is treated as a note-off.
        case SoundFontPlayerEvent::noteOn:
        case SoundFontPlayerEvent::noteOff:
            // An unmatched note-off leaves the counts alone but still reaches the synth.
            if (validKey && heldKeyCount[(size_t) e.key] > 0)
            {
                --heldKeyCount[(size_t) e.key];
                heldKeysTotal = juce::jmax (0, heldKeysTotal - 1);
            }
            if (synth != nullptr)
                synth->channelNoteOff (e.key);
            return;

        case SoundFontPlayerEvent::stopNote:
            if (! validKey)
                return;
            // Forgets all presses of the key at once, then cuts its voices with a quick release,
            // but only those playing the event's preset.
            heldKeysTotal = juce::jmax (0, heldKeysTotal - heldKeyCount[(size_t) e.key]);
            heldKeyCount[(size_t) e.key] = 0;
            if (synth != nullptr)
                for (auto& v : synth->getVoices())
                    if (v.playingPreset != -1 && v.playingPreset == preset && v.playingKey == e.key)
                        synth->quickRelease (v);
            return;

        case SoundFontPlayerEvent::pitchWheel:
            if (synth != nullptr)
                synth->setPitchWheel (juce::jlimit (0, 16383, e.key));
            return;

        case SoundFontPlayerEvent::pitchBendRange:
            // The range arrives in the key field in hundredths of a semitone: 1200 means 12
            // semitones.
            if (synth != nullptr)
                setPitchBendRange ((float) e.key * 0.01f);
            return;

        case SoundFontPlayerEvent::controller:
            if (synth != nullptr)
                dispatchController (juce::jlimit (0, 127, e.key), juce::jlimit (0, 127, e.value));
            return;

        default:
            return;
    }
}

// Needs a synth; dispatch checks that and limits both arguments to 0..127. Controllers the player
// tracks are handled here, and the rest go to the synth.
void SoundFontPlayer::dispatchController (int c, int v)
{
    auto& channel = synth->getChannel();

    switch (c)
    {
        case 0:
        case 32:
            return; // bank select belongs to the track slot

        case 1:
            modulation = v;
            // With the wheel back at zero and no glide running, the last vibrato offset is removed
            // now, so notes do not stay detuned.
            if (v == 0 && std::abs (glideSemitones) <= glideEpsilon && tuningOffsetActive)
            {
                synth->setTuning (baseTuning);
                tuningOffsetActive = false;
            }
            return;

        case 5:
            portamentoTime = v;
            return;

        case 6:
            // Parameter 0/0 is the bend range, which the player sets itself: 6 gives semitones and
            // 38 adds hundredths, so 2 followed by 50 makes 2.5.
            if (rpnMsb == 0 && rpnLsb == 0)
            {
                dataMsb = v;
                dataLsb = 0;
                setPitchBendRange ((float) v);
                return;
            }
            synth->channelController (6, v);
            // The synth works out the new tuning. It is copied because vibrato and glide set the
            // tuning as baseTuning plus an offset and would otherwise overwrite it.
            if (rpnMsb == 0 && (rpnLsb == 1 || rpnLsb == 2))
                baseTuning = channel.tuning;
            return;

        case 38:
            if (rpnMsb == 0 && rpnLsb == 0)
            {
                dataLsb = v;
                setPitchBendRange ((float) dataMsb + (float) v * 0.01f);
                return;
            }
            synth->channelController (38, v);
            if (rpnMsb == 0 && rpnLsb == 1)
                baseTuning = channel.tuning;
            return;

        case 7:
            // Multiplying by 129 repeats the 7-bit value in both halves, so 127 reaches 16383
            // exactly. A later fine controller replaces the low half: 100 gives 12900, then fine
            // value 0 gives 12800.
            volume14 = v * 129;
            applyChannelVolume();
            return;
        case 11:
            expression14 = v * 129;
            applyChannelVolume();
            return;
        case 39:
            volume14 = (volume14 & ~0x7F) | v;
            applyChannelVolume();
            return;
        case 43:
            expression14 = (expression14 & ~0x7F) | v;
            applyChannelVolume();
            return;

        case 10:
            // 64 × 129 would be 8256, just right of centre, hence the special case.
            pan14 = v == 64 ? 8192 : v * 129;
            applyChannelPan();
            return;
        case 42:
            pan14 = (pan14 & ~0x7F) | v;
            applyChannelPan();
            return;

        case 65:
        {
            const bool wasOn = portamentoOn;
            portamentoOn = v > 63;
            if (wasOn && ! portamentoOn && std::abs (glideSemitones) > glideEpsilon)
                endGlide();
            return;
        }

        case 74:
            brightness = v;
            return;

        case 98:
        case 99:
            // Choosing a non-registered parameter deselects the registered one, so data entries
            // that follow are not mistaken for a bend range or tuning.
            rpnMsb = rpnLsb = 127;
            synth->channelController (c, v);
            return;
        case 100:
            rpnLsb = v;
            synth->channelController (c, v);
            return;
        case 101:
            rpnMsb = v;
            synth->channelController (c, v);
            return;

        case 120:
        case 123:
            heldKeyCount.fill (0);
            heldKeysTotal = 0;
            endGlide();
            synth->channelController (c, v);
            return;

        case 121:
        {
            resetSynthChannel();
            // Keys still down must survive the reset, or the next note would be taken for a lone
            // one and could glide. resetRenderState clears the counts, so they are saved and put
            // back.
            const int held = heldKeysTotal;
            const auto heldKeys = heldKeyCount;
            resetRenderState();
            heldKeysTotal = held;
            heldKeyCount = heldKeys;
            return;
        }

        default:
            synth->channelController (c, v);
            return;
    }
}

//==============================================================================
void SoundFontPlayer::renderChunk (float* interleaved, int frames)
{
    // Without vibrato or glide the tuning is constant, so the whole chunk renders in one call once
    // any leftover offset is removed.
    if (modulation < 1 && std::abs (glideSemitones) <= glideEpsilon)
    {
        if (tuningOffsetActive)
        {
            synth->setTuning (baseTuning);
            tuningOffsetActive = false;
        }
        synth->renderStereo (interleaved, frames);
        return;
    }

    // Vibrato and glide move the channel tuning once per 64 frames.
    for (int offset = 0; offset < frames; offset += modulatedBlock)
    {
        const int n = juce::jmin (modulatedBlock, frames - offset);
        float vibrato = 0.0f;
        if (modulation >= 1 && sampleRate > 0)
        {
            // Full modulation swings the pitch by half a semitone either way. The phase advances
            // by the frames in the slice, so a short last slice keeps the vibrato's speed.
            vibrato = (float) std::sin (vibratoPhase) * ((float) modulation / 127.0f * 0.5f);
            vibratoPhase += n * vibratoRadiansPerSecond / sampleRate;
            if (vibratoPhase >= juce::MathConstants<double>::twoPi)
                vibratoPhase = std::fmod (vibratoPhase, juce::MathConstants<double>::twoPi);
        }

        synth->setTuning (baseTuning + glideSemitones + vibrato);
        tuningOffsetActive = true;
        synth->renderStereo (interleaved + 2 * offset, n);

        // The glide moves on after the slice is rendered, so a new note starts at its full offset.
        if (std::abs (glideSemitones) > glideEpsilon && sampleRate > 0)
        {
            if (portamentoTime < 1 || heldKeysTotal > 1)
            {
                glideSemitones = 0;
            }
            else
            {
                // The nominal time runs from 0.015 s up to 0.75 s at value 127. The time constant
                // is a third of it, so about 5% of the interval is left when that time is over.
                const double tau = 0.015 * std::pow (50.0, portamentoTime / 127.0) / 3.0;
                glideSemitones *= (float) std::exp (-(n / sampleRate) / tau);
                if (std::abs (glideSemitones) <= glideEpsilon)
                    glideSemitones = 0;
            }
        }
    }
}

void SoundFontPlayer::renderBlock (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    const juce::ScopedTryLock tl (renderLock);
    if (! tl.isLocked() || numSamples <= 0)
        return;

    // Applied before the queued events, so their notes use the new preset. Clearing lastNote keeps
    // the next note from gliding out of the old one.
    if (presetChanged.exchange (false))
    {
        if (synth != nullptr)
            synth->getChannel().presetIndex = (uint16_t) juce::jmax (0, selectedPreset.load());
        lastNote = -1;
        glideSemitones = 0;
        restoreTuning();
    }

    int noteOnsThisCall = 0;
    const int ready = eventQueue.getNumReady();
    if (ready > 0)
    {
        int start1, size1, start2, size2;
        eventQueue.prepareToRead (ready, start1, size1, start2, size2);
        // The ready events form up to two runs where the ring wraps, and the runs are read in
        // order. They all take effect at the start of the block; events pushed meanwhile wait for
        // the next call.
        for (int i = 0; i < size1; ++i)
            dispatch (events[(size_t) (start1 + i)], noteOnsThisCall);
        for (int i = 0; i < size2; ++i)
            dispatch (events[(size_t) (start2 + i)], noteOnsThisCall);
        // The slots are given back only after dispatch, so a producer cannot overwrite an event
        // still being read.
        eventQueue.finishedRead (size1 + size2);
    }

    // The check comes after the queue is drained, so events do not pile up while no font is
    // loaded.
    if (synth == nullptr)
        return;

    if (heldKeysTotal > 1 && std::abs (glideSemitones) > glideEpsilon)
        endGlide();

    const int capacity = (int) renderBuffer.size() / 2;
    const int channels = buffer.getNumChannels();
    float* work = renderBuffer.data();

    for (int done = 0; done < numSamples;)
    {
        // Blocks longer than the work buffer are rendered in several chunks, with no allocation
        // here.
        const int frames = juce::jmin (capacity, numSamples - done);
        renderChunk (work, frames);
        toneFilter.process (work, frames, brightness, sampleRate);

        if (channels >= 2)
        {
            addDeinterleaved (buffer.getWritePointer (0, startSample + done), buffer.getWritePointer (1, startSample + done),
                              work, outputGain, frames);
        }
        else if (channels == 1)
        {
            float* mono = buffer.getWritePointer (0, startSample + done);
            // A mono buffer receives the left sample of each frame, not a mix of both.
            for (int i = 0; i < frames; ++i)
                mono[i] += outputGain * work[2 * i];
        }
        done += frames;
    }
}
} // namespace hxv
