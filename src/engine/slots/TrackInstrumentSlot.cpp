/*
 * Keeps a track's instrument identity, mix settings and effect chain, and prepares the instruments
 * it holds for a sample rate and block size. slotLock guards the instruments and their identity,
 * the track name and the chain each have a spin lock of their own, and the mix values are atomics.
 * Methods ending in Locked expect the caller to hold slotLock. A new track name and a new identity
 * both end in refreshBusIndexLocked, so the bus index follows either.
 */
#include "engine/slots/TrackInstrumentSlot.h"
#include "engine/slots/DefaultSynthVoice.h"
#include "engine/tracks/TrackBusClassifier.h"
#include "instruments/IHostedInstrument.h"
#include "instruments/SfzInstrument.h"
#include "instruments/SoundFontPlayer.h"
#include "instruments/ZonedSamplerInstrument.h"
#include "dsp/TrackFxChain.h"
#include "dsp/MixLimits.h"

#include <cmath>

namespace hxv
{
void ControllerState::restoreDefaults() noexcept
{
    // 127 in both halves is MIDI's null RPN, which selects no parameter.
    rpnMsb = 127;
    rpnLsb = 127;
    pitchBendRangeCoarse = 2;
    pitchBendRange = 2.0f;
}

// Tokens are tried from the last to the first, and one that fails any test passes the search to
// the one before it. "Piano_C3.wav" skips "wav", since W is past G, and "C3" gives 0 + 12 * (3 +
// 2) = 60.
int rootNoteFromFileName (const juce::String& name)
{
    juce::StringArray tokens;
    tokens.addTokens (name, " _-.", {});

    for (int t = tokens.size(); --t >= 0;)
    {
        const auto token = tokens[t].trim();

        // Room for a letter, an accidental and two digits at most.
        if (token.length() < 2 || token.length() > 4)
            continue;

        static constexpr int letterNotes[] = { 9, 11, 0, 2, 4, 5, 7 }; // A B C D E F G
        const auto letter = juce::CharacterFunctions::toUpperCase (token[0]);

        if (letter < 'A' || letter > 'G')
            continue;

        // Semitones above C; a flat may take this to -1, so "Cb3" gives -1 + 60 = 59.
        auto note = letterNotes[letter - 'A'];
        auto rest = token.substring (1);
        const auto accidental = rest[0];

        if (accidental == '#' || accidental == 's' || accidental == 'S')
        {
            ++note;
            rest = rest.substring (1);
        }
        else if (accidental == 'b' || accidental == 'B')
        {
            --note;
            rest = rest.substring (1);
        }

        // A token such as "Bb" has nothing left after its accidental, so it names no octave and is
        // skipped.
        if (rest.isEmpty() || ! rest.containsOnly ("0123456789"))
            continue;

        const auto octave = rest.getIntValue();

        if (octave > 8)
            continue;

        const auto root = note + 12 * (octave + 2);

        // C7 gives 0 + 12 * 9 = 108, the highest root accepted; C#7 is passed over.
        if (root >= 12 && root <= 108)
            return root;
    }

    return 60;
}

TrackInstrumentSlot::TrackInstrumentSlot (int index, const juce::String& name, juce::AudioFormatManager& formats)
    : trackIndex (index), trackName (name), formatManager (&formats)
{
    zonedSampler = std::make_unique<ZonedSamplerInstrument>();

    for (auto& m : macros)
        m.store (0.5f);

    workBuffer.setSize (2, 2048);
    // Reserved here so that filling the buffers within these sizes needs no allocation while
    // rendering.
    pendingMidi.ensureSize (pendingMidiReserve);
    hostedMidi.ensureSize (renderMidiReserve);
    blockMidi.ensureSize (renderMidiReserve);
    // The name is already stored; this call derives the vocal flag and the bus index from it.
    setTrackName (name);
    juce::ReferenceCountedArray<juce::SynthesiserSound> unused;
    rebuildDefaultVoices (unused);
}

TrackInstrumentSlot::~TrackInstrumentSlot()
{
    // Takes a soloed slot out of the shared count, which would otherwise stay one too high; the
    // counter must therefore outlive the slot.
    bindSoloCount (nullptr);
    builtInSynthActive = false;
    const juce::SpinLock::ScopedLockType lock (fxChainLock);
    fxChain.reset();
}

void TrackInstrumentSlot::rebuildDefaultVoices (juce::ReferenceCountedArray<juce::SynthesiserSound>& retiredSounds)
{
    // A loaded sample is freed by the caller once the slot lock is released.
    for (int i = 0; i < synth.getNumSounds(); ++i)
        retiredSounds.add (synth.getSound (i));

    // Deleting the voices cuts any note still sounding. The synthesiser owns the eight new ones,
    // which limit the default sound to eight notes at once.
    synth.clearVoices();

    for (int i = 0; i < 8; ++i)
        synth.addVoice (new DefaultSynthVoice (defaultVoice));

    synth.clearSounds();
    synth.addSound (new DefaultSynthSound());

    if (sampleRate > 0.0)
        synth.setCurrentPlaybackSampleRate (sampleRate);
}

void TrackInstrumentSlot::prepareToPlay (double newSampleRate, int newBlockSize)
{
    const juce::ScopedLock sl (slotLock);

    // A rate or block size that is not positive leaves the last usable one in force.
    if (newSampleRate > 0.0)
        sampleRate = newSampleRate;
    if (newBlockSize > 0)
        blockSize = newBlockSize;

    pendingMidi.ensureSize (pendingMidiReserve);
    hostedMidi.ensureSize (renderMidiReserve);
    blockMidi.ensureSize (renderMidiReserve);

    // The work buffer only grows: blocks of 512 keep 2048 samples, blocks of 4096 get 4096.
    const auto wanted = juce::jmax (2048, blockSize);

    if (workBuffer.getNumChannels() < 2 || workBuffer.getNumSamples() < wanted)
        workBuffer.setSize (2, wanted);

    synth.setCurrentPlaybackSampleRate (sampleRate);
    zonedSampler->setSampleRate (sampleRate);

    if (soundFont != nullptr)
        soundFont->prepareToPlay (sampleRate, blockSize);
    if (builtInSynth != nullptr)
        builtInSynth->prepareToPlay (sampleRate, blockSize);
    if (hostedInstrument != nullptr)
        hostedInstrument->prepareToPlay (sampleRate, blockSize);
    if (sfzInstrument != nullptr && newSampleRate > 0.0)
        sfzInstrument->setSampleRate (newSampleRate);

    rampResetRequested = true;
}

void TrackInstrumentSlot::setTrackName (const juce::String& name)
{
    {
        // The inner scope must end before refreshBusIndex, which reaches getTrackName and takes
        // nameLock again; a SpinLock is not re-entrant, so the thread would wait for itself.
        const juce::SpinLock::ScopedLockType lock (nameLock);
        trackName = name;
    }

    const auto lower = name.toLowerCase();
    // Substring tests on the lowered name: "BG Vox" counts as vocal, and so does "Lead Synth".
    vocal = lower.contains ("vocal") || lower.contains ("vox") || lower.contains ("voice") || lower.contains ("sing")
            || lower.contains ("lead");
    refreshBusIndex();
}

juce::String TrackInstrumentSlot::getTrackName() const
{
    const juce::SpinLock::ScopedLockType lock (nameLock);
    return trackName;
}

juce::String TrackInstrumentSlot::getInstrumentId() const
{
    const juce::ScopedLock sl (slotLock);
    return instrumentId;
}

// The pending flag is cleared before the kind and the player are checked, so an empty preset name
// keeps the old display name and is not asked for again.
juce::String TrackInstrumentSlot::getDisplayName() const
{
    const juce::ScopedLock sl (slotLock);

    // A program change (perhaps taken on the audio thread) leaves the name's string work to here.
    if (presetNamePending.exchange (false) && instrumentKind == InstrumentKind::soundFont && soundFont != nullptr)
        if (const auto name = soundFont->getPresetInfo (soundFont->getSelectedPreset()).name; name.isNotEmpty())
            displayName = name;

    return displayName;
}

InstrumentKind TrackInstrumentSlot::getInstrumentKind() const
{
    const juce::ScopedLock sl (slotLock);
    return instrumentKind;
}

bool TrackInstrumentSlot::isPadMode() const noexcept
{
    // Pairs with the release store in setIdentityLocked.
    return padMode.load (std::memory_order_acquire);
}

bool TrackInstrumentSlot::isSampleLoaded() const
{
    const juce::ScopedLock sl (slotLock);
    return sampleLoaded;
}

bool TrackInstrumentSlot::usesGmProgramSubstitution() const
{
    const juce::ScopedLock sl (slotLock);
    return gmProgramSubstitution;
}

bool TrackInstrumentSlot::hasBuiltInSynth() const
{
    const juce::ScopedLock sl (slotLock);
    return builtInSynth != nullptr;
}

void TrackInstrumentSlot::refreshBusIndex()
{
    const juce::ScopedLock sl (slotLock);
    refreshBusIndexLocked();
}

void TrackInstrumentSlot::refreshBusIndexLocked()
{
    // nameLock is taken here inside slotLock, so no code may take slotLock while it holds
    // nameLock.
    const auto bus = busIndexForRole (classifyTrackBus (trackIndex, getTrackName(), instrumentId));
    // A role without a bus falls back to index 2, the value busIndex starts with.
    busIndex = bus < 0 ? 2 : bus;
}

void TrackInstrumentSlot::setIdentityLocked (InstrumentKind kind, const juce::String& id, const juce::String& name)
{
    instrumentKind = kind;
    padMode.store (kind == InstrumentKind::padSampler, std::memory_order_release);
    instrumentId = id;
    displayName = name;
    // A preset name still pending from the previous instrument would otherwise overwrite the name
    // just set.
    presetNamePending = false;
    drumKitInstrument = id == "midi:drums" || id == "gm_program:drums";
    // Has to follow the assignment of instrumentId, which the classification reads.
    refreshBusIndexLocked();
}

int TrackInstrumentSlot::getSoundFontPreset() const
{
    const juce::ScopedLock sl (slotLock);
    return soundFont != nullptr && soundFont->isLoaded() ? soundFont->getSelectedPreset() : -1;
}

void TrackInstrumentSlot::setSoundFontPreset (int preset)
{
    const juce::ScopedLock sl (slotLock);

    // Choosing the preset already selected returns here too, so its sounding notes are not cut.
    if (instrumentKind != InstrumentKind::soundFont || soundFont == nullptr || ! soundFont->isLoaded()
        || ! juce::isPositiveAndBelow (preset, soundFont->getNumPresets()) || preset == soundFont->getSelectedPreset())
        return;

    // As a program change does: the old preset's voices stop before the switch.
    soundFont->stopAllVoicesNow();
    soundFont->selectPreset (preset);
    presetNamePending = true;
}

void TrackInstrumentSlot::setHostedNonRealtime (bool isNonRealtime)
{
    // Stored before waiting for slotLock, and whether or not a plug-in is present, because it sets
    // how the render waits.
    renderWaitsForLock.store (isNonRealtime);
    const juce::ScopedLock sl (slotLock);

    if (hostedInstrument != nullptr)
        hostedInstrument->setNonRealtime (isNonRealtime);
}

bool TrackInstrumentSlot::setHostedInstrumentState (const juce::String& base64)
{
    const juce::ScopedLock sl (slotLock);
    return hostedInstrument != nullptr && base64.isNotEmpty() && hostedInstrument->setStateBase64 (base64);
}

juce::String TrackInstrumentSlot::getHostedInstrumentState()
{
    const juce::ScopedLock sl (slotLock);
    return hostedInstrument != nullptr ? hostedInstrument->getStateBase64() : juce::String();
}

IHostedInstrument* TrackInstrumentSlot::getHostedInstrument() const
{
    // The lock covers only the read of the pointer; the caller uses the plug-in without it and
    // must rule out a loader replacing it meanwhile.
    const juce::ScopedLock sl (slotLock);
    return hostedInstrument.get();
}

// Moves this slot's share from the old counter to the new one: a soloed slot takes 1 off the first
// and adds 1 to the second. soloCount is a plain pointer, so no other thread may be using the slot
// yet.
void TrackInstrumentSlot::bindSoloCount (std::atomic<int>* count) noexcept
{
    if (soloCount != nullptr && soloed.load())
        soloCount->fetch_sub (1);

    soloCount = count;

    if (soloCount != nullptr && soloed.load())
        soloCount->fetch_add (1);
}

void TrackInstrumentSlot::setSolo (bool shouldSolo) noexcept
{
    // The exchange lets only the call that flips the flag touch the count: soloing twice adds 1
    // once, even from two threads.
    if (soloed.exchange (shouldSolo) != shouldSolo && soloCount != nullptr)
        soloCount->fetch_add (shouldSolo ? 1 : -1);
}

// A value that is not a number leaves the setting as it was.
void TrackInstrumentSlot::setVolume (float value) noexcept { volume = Audio::limitMixGain (value, volume.load()); }

void TrackInstrumentSlot::setPan (float value) noexcept { pan = Audio::limitPan (value, pan.load()); }

void TrackInstrumentSlot::setSendALevel (float level) noexcept
{
    sendALevel = Audio::limitSendLevel (level, sendALevel.load());
}

void TrackInstrumentSlot::setSendBLevel (float level) noexcept
{
    sendBLevel = Audio::limitSendLevel (level, sendBLevel.load());
}

float TrackInstrumentSlot::getDefaultVoiceParameter (int index) const noexcept
{
    // The cast only reaches parameter(); the value is read, not written. An index without a
    // parameter reads as 0.
    auto* member = const_cast<DefaultVoiceParams&> (defaultVoice).parameter (index);
    return member != nullptr ? member->load() : 0.0f;
}

void TrackInstrumentSlot::setDefaultVoiceParameter (int index, float value) noexcept
{
    // An unknown index is ignored; the value is stored without a range check.
    if (auto* member = defaultVoice.parameter (index))
        member->store (value);
}

int TrackInstrumentSlot::getDefaultWaveform() const noexcept
{
    // setDefaultWaveform stores any integer, so the range is applied on reading: 7 reads as 3, -1
    // as 0.
    return juce::jlimit (0, 3, defaultVoice.waveform.load());
}

std::shared_ptr<TrackFxChain> TrackInstrumentSlot::getFxChain() const
{
    const juce::SpinLock::ScopedLockType lock (fxChainLock);
    // The returned copy shares ownership, so the chain stays alive for the caller even if it is
    // exchanged right after.
    return fxChain;
}

std::shared_ptr<TrackFxChain> TrackInstrumentSlot::exchangeFxChain (std::shared_ptr<TrackFxChain> newChain)
{
    const juce::SpinLock::ScopedLockType lock (fxChainLock);
    // After the swap newChain holds the old chain, so no effect is destroyed while fxChainLock is
    // held.
    std::swap (fxChain, newChain);
    return newChain;
}
} // namespace hxv
