/*
 * Replaces the instrument of a track slot: sample, sine, pads, zoned preset, SoundFont, SFZ,
 * built-in synthesiser or hosted plug-in. File loaders check and build the new instrument first,
 * then take slotLock, call quiet to silence what was there, swap the new one in and set the flags
 * and identity in the same hold. What was replaced is mostly moved into locals that outlive the
 * lock, so that the render does not wait while it is freed. Loaders that return a bool leave an
 * error text on most failures and clear it on success.
 */
#include "engine/slots/TrackInstrumentSlot.h"
#include "engine/slots/ExpansionInstrumentIndex.h"
#include "instruments/InstrumentPresetRecord.h"
#include "engine/pads/MpcPadSampler.h"
#include "instruments/IHostedInstrument.h"
#include "instruments/SfzInstrument.h"
#include "instruments/SoundFontPlayer.h"
#include "instruments/ZonedSamplerInstrument.h"
#include "util/RegularFile.h"

namespace hxv
{
namespace
{
juce::String fileNameWithoutExtension (const juce::String& path)
{
    // Either separator, so Windows paths from project files name their file here too.
    const auto name = path.fromLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("\\", false, false);
    // Only the last extension goes, so kick.v2.wav becomes kick.v2.
    return name.containsChar ('.') ? name.upToLastOccurrenceOf (".", false, false) : name;
}

juce::String fileName (const juce::String& path)
{
    return path.fromLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("\\", false, false);
}

// Holds the same four pairs as programChangeLocked. Change both together, or program 110 would
// pick one preset when loaded and another when a program change asks for it later.
int gmSubstitute (int program)
{
    switch (program)
    {
        case 110: return 46;
        case 111: return 40;
        case 112: return 73;
        case 113: return 32;
        default:  return program;
    }
}
} // namespace

// Says what quiet does beyond its fixed steps. The defaults suit a plain swap, and each caller
// sets only what differs.
struct TrackInstrumentSlot::QuietOptions
{
    enum class SynthStop { allSoundOff, allSoundOffAndResetControllers, resetControllersOnly, fullReset };

    // For a caller that deletes the voices itself, as loadSampleFile does; stopping them first
    // would be wasted work.
    bool deleteSynthVoicesInstead = false;
    // setPadMode turns this off, so queued controller events and the controller state outlive a
    // change of pad mode.
    bool resetMidi = true;
    bool clearHostedMidi = false;
    bool clearZoned = false;
    bool resetSoundFontControllers = false;
    bool deleteSfz = false;
    bool resetHostedBeforeDelete = false;
    bool clearMacrosAndDeepParams = false;
    SynthStop synthStop = SynthStop::allSoundOff;
};

void TrackInstrumentSlot::setLoadError (const juce::String& text)
{
    // An empty text clears the last error, which is how the loaders mark success.
    lastLoadError = text;

    if (text.isNotEmpty())
    {
        DBG ("Track " << trackIndex << ": " << text);
    }
}

juce::String TrackInstrumentSlot::getLastLoadError() const
{
    return lastLoadError;
}

// The caller holds slotLock. Silences every engine in the slot and always takes the hosted plug-in
// out, handing it over through retiredPlugin; the other engines stay in place unless an option
// removes them. Callers must declare retiredPlugin outside the lock's scope, or the plug-in would
// be deleted while the render waits.
void TrackInstrumentSlot::quiet (const QuietOptions& options, std::unique_ptr<IHostedInstrument>& retiredPlugin)
{
    // Drops the waiting notes but still applies waiting program changes, and these reach the
    // SoundFont that is in place now. This is why quiet runs before a new player is swapped in.
    takePostedNotesLocked (false);
    pendingMidi.clear();

    if (options.clearHostedMidi)
        hostedMidi.clear();

    if (options.resetMidi)
        resetMidiState();

    if (! options.deleteSynthVoicesInstead)
        synth.allNotesOff (0, false);

    zonedSampler->allNotesOff (false);

    if (options.clearZoned)
        zonedSampler->clear();

    if (soundFont != nullptr)
    {
        soundFont->allNotesOff();

        if (options.resetSoundFontControllers)
            soundFont->handleController (121, 0);
    }

    if (sfzInstrument != nullptr)
    {
        sfzInstrument->allNotesOff();

        if (options.deleteSfz)
            sfzInstrument.reset();
    }

    if (builtInSynth != nullptr)
    {
        using Stop = QuietOptions::SynthStop;

        switch (options.synthStop)
        {
            case Stop::allSoundOff:
                builtInSynth->allSoundOff();
                break;
            case Stop::allSoundOffAndResetControllers:
                builtInSynth->allSoundOff();
                builtInSynth->resetControllers();
                break;
            case Stop::resetControllersOnly:
                builtInSynth->resetControllers();
                break;
            case Stop::fullReset:
                builtInSynth->allNotesOff();
                builtInSynth->allSoundOff();
                builtInSynth->clearParamOverrides();
                builtInSynth->resetDrumVoiceSettings();
                builtInSynth->resetControllers();
                break;
        }
    }

    if (hostedInstrument != nullptr)
    {
        hostedInstrument->sendAllNotesOff();

        if (options.resetHostedBeforeDelete)
            hostedInstrument->reset();

        // Deleted by the caller after slotLock is released: a plug-in's release can be slow.
        retiredPlugin = std::move (hostedInstrument);
    }

    if (options.clearMacrosAndDeepParams)
    {
        for (auto& m : macros)
            m.store (0.5f);

        macrosEdited = false;
        {
            // deepParamsLock is taken inside slotLock here and in loadBuiltInSynthPreset. Taking
            // the two in the opposite order elsewhere could deadlock.
            const juce::SpinLock::ScopedLockType lock (deepParamsLock);
            deepParamsJson.clear();
        }
        hasDeepParams = false;
    }
}

bool TrackInstrumentSlot::loadSampleFile (const juce::String& path, juce::AudioFormatManager& formats,
                                          const juce::String& id)
{
    // The path is tested as absolute before a juce::File is made from it, because that constructor
    // asserts on relative paths in debug builds.
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path) || ! juce::File (path).existsAsFile())
    {
        setLoadError ("Sample file not found: " + path);
        return false;
    }

    const juce::File file (path);
    if (const auto reason = util::notARegularFile (file); reason.isNotEmpty())
    {
        setLoadError ("Sample file is " + reason + ": " + path);
        return false;
    }

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr || reader->lengthInSamples <= 0)
    {
        setLoadError ("Sample file cannot be read: " + path);
        return false;
    }

    // Decoded before slotLock is taken, so the audio thread never waits for the file.
    juce::BigInteger allNotes;
    // One sound covers all 128 notes, and the root note taken from the file name decides which key
    // plays it at its recorded pitch. The last three arguments are an attack of 2 ms, a release of
    // 120 ms and a limit of 10 seconds, so a 25 second file keeps only its first 10.
    allNotes.setRange (0, 128, true);
    juce::SynthesiserSound::Ptr sound (new juce::SamplerSound ("Sample", *reader, allNotes,
                                                               rootNoteFromFileName (fileNameWithoutExtension (path)),
                                                               0.002, 0.12, 10.0));
    // The sound has its own copy of the audio by now, so the file can be closed before the lock is
    // taken.
    reader.reset();

    // These references keep the old sounds alive through clearSounds, so their sample memory is
    // freed after the lock's block has ended and not inside it.
    juce::ReferenceCountedArray<juce::SynthesiserSound> retiredSounds;
    std::unique_ptr<IHostedInstrument> retiredPlugin;
    {
        const juce::ScopedLock sl (slotLock);
        QuietOptions options;
        options.deleteSynthVoicesInstead = true;
        quiet (options, retiredPlugin);

        // The render holds slotLock too, so it never sees the synthesiser half rebuilt.
        for (int i = 0; i < synth.getNumSounds(); ++i)
            retiredSounds.add (synth.getSound (i));

        synth.clearVoices();
        synth.clearSounds();
        synth.addSound (sound);

        // Eight voices are the limit on notes sounding at once for a loaded sample.
        for (int i = 0; i < 8; ++i)
            synth.addVoice (new juce::SamplerVoice());

        if (sampleRate > 0.0)
            synth.setCurrentPlaybackSampleRate (sampleRate);

        // A sample and the plain sine share the kind synthVoices, so this flag is what tells them
        // apart in isStandInVoiceLocked. It changes in the same hold as the voices, so that no
        // reader of both finds them at odds.
        sampleLoaded = true;
        gmProgramSubstitution = false;
        builtInSynthActive = false;
        setIdentityLocked (InstrumentKind::synthVoices, id.isNotEmpty() ? id : "sample:" + path,
                           fileNameWithoutExtension (path));
    }

    setLoadError ({});
    return true;
}

void TrackInstrumentSlot::becomeDefaultSineLocked (bool restoreVoiceDefaults, const juce::String& id,
                                                   juce::ReferenceCountedArray<juce::SynthesiserSound>& retiredSounds,
                                                   std::unique_ptr<IHostedInstrument>& retiredPlugin,
                                                   std::unique_ptr<SfzInstrument>& retiredSfz)
{
    QuietOptions options;
    options.clearHostedMidi = options.clearZoned = options.resetSoundFontControllers = true;
    options.resetHostedBeforeDelete = options.clearMacrosAndDeepParams = true;
    options.synthStop = QuietOptions::SynthStop::fullReset;
    // Moved out before quiet runs, so quiet finds no SFZ instrument and neither messages it nor
    // frees it under the lock.
    retiredSfz = std::move (sfzInstrument);
    quiet (options, retiredPlugin);

    if (restoreVoiceDefaults)
        defaultVoice.restoreDefaults();

    rebuildDefaultVoices (retiredSounds);

    sampleLoaded = gmProgramSubstitution = false;
    builtInSynthActive = false;
    setIdentityLocked (InstrumentKind::synthVoices, id, "Default (Sine)");
}

void TrackInstrumentSlot::useDefaultSine()
{
    juce::ReferenceCountedArray<juce::SynthesiserSound> retiredSounds;
    std::unique_ptr<IHostedInstrument> retiredPlugin;
    std::unique_ptr<SfzInstrument> retiredSfz;
    // Declared after the retired objects on purpose: locals are destroyed in reverse order, so the
    // lock is released before they are freed. The other callers of becomeDefaultSineLocked depend
    // on the same order.
    const juce::ScopedLock sl (slotLock);

    becomeDefaultSineLocked (false, "default_sine", retiredSounds, retiredPlugin, retiredSfz);
}

void TrackInstrumentSlot::usePlaceholderSine()
{
    juce::ReferenceCountedArray<juce::SynthesiserSound> retiredSounds;
    std::unique_ptr<IHostedInstrument> retiredPlugin;
    std::unique_ptr<SfzInstrument> retiredSfz;
    const juce::ScopedLock sl (slotLock);

    // The empty id makes isStandInVoiceLocked true, unlike the sine set by useDefaultSine.
    becomeDefaultSineLocked (false, {}, retiredSounds, retiredPlugin, retiredSfz);
}

// Goes further than the two sine methods: it also restores the voice's own defaults and puts the
// mixer values back, with volume 0.8, centre pan and both sends at 0.
void TrackInstrumentSlot::resetToDefaults()
{
    juce::ReferenceCountedArray<juce::SynthesiserSound> retiredSounds;
    std::unique_ptr<IHostedInstrument> retiredPlugin;
    std::unique_ptr<SfzInstrument> retiredSfz;
    const juce::ScopedLock sl (slotLock);

    becomeDefaultSineLocked (true, {}, retiredSounds, retiredPlugin, retiredSfz);
    voicesCut = false;

    volume = 0.8f;
    pan = 0.0f;
    muted = false;
    soloed = false;
    sendALevel = sendBLevel = 0.0f;
    clearMeters();
    rampResetRequested = true;
}

// Sound stops before the identity changes, so no voice of the earlier instrument runs on under the
// new kind.
void TrackInstrumentSlot::setPadMode (bool on)
{
    std::unique_ptr<IHostedInstrument> retiredPlugin;
    const juce::ScopedLock sl (slotLock);
    QuietOptions options;
    options.resetMidi = false;
    quiet (options, retiredPlugin);

    if (on)
    {
        sampleLoaded = gmProgramSubstitution = false;
        builtInSynthActive = false;
        setIdentityLocked (InstrumentKind::padSampler, "mpc_pads", "Sample Pad Track");
        return;
    }

    if (instrumentKind != InstrumentKind::padSampler)
        return;

    sampleLoaded = gmProgramSubstitution = false;
    setIdentityLocked (InstrumentKind::synthVoices, "default_sine", "Default (Sine)");
}

// The zones are loaded into a separate instrument before slotLock is taken, so a failed load
// leaves the current one playing and a slow one does not hold up the render.
bool TrackInstrumentSlot::loadZonedPreset (const InstrumentPresetRecord& record, juce::AudioFormatManager& formats,
                                           const juce::String& id)
{
    auto instrument = std::make_unique<ZonedSamplerInstrument>();

    if (! instrument->loadPreset (record, formats) || ! instrument->isLoaded() || instrument->getNumSounds() < 1)
    {
        setLoadError ("The preset loaded no sample zone: "
                      + (record.displayName.isNotEmpty() ? record.displayName : record.id));
        return false;
    }

    std::unique_ptr<IHostedInstrument> retiredPlugin;
    {
        const juce::ScopedLock sl (slotLock);

        // The rate is read under the lock, so a change made while the zones were loading is not
        // missed.
        if (sampleRate > 0.0)
            instrument->setSampleRate (sampleRate);

        QuietOptions options;
        options.synthStop = QuietOptions::SynthStop::allSoundOffAndResetControllers;
        quiet (options, retiredPlugin);
        // The old sampler moves into the local and is freed on return, after the lock. Swapping
        // also keeps zonedSampler from ever being null here, which quiet and allNotesOffLocked
        // need.
        std::swap (zonedSampler, instrument);

        const auto newId = id.isNotEmpty() ? id : record.id;
        sampleLoaded = gmProgramSubstitution = false;
        builtInSynthActive = false;
        setIdentityLocked (InstrumentKind::zonedPreset, newId,
                           record.displayName.isNotEmpty() ? record.displayName : newId);
    }

    setLoadError ({});
    return true;
}

bool TrackInstrumentSlot::loadExpansionPreset (const juce::String& presetId, ExpansionInstrumentIndex& index,
                                               juce::AudioFormatManager& formats)
{
    // The record found points into the index, so it is copied while the index lock is held. That
    // lock is then released before the slow load, and it is not held together with slotLock.
    InstrumentPresetRecord copy;
    {
        const juce::ScopedLock sl (index.getLock());
        const auto* found = index.findPreset (presetId);

        if (found == nullptr)
        {
            setLoadError ("Expansion preset not found: " + presetId);
            return false;
        }

        copy = *found;
    }

    return loadZonedPreset (copy, formats, presetId);
}

namespace
{
std::atomic<TrackInstrumentSlot::GmProgramHook> gmProgramHook { nullptr };
} // namespace

void TrackInstrumentSlot::setGmProgramHookForTests (GmProgramHook hook) { gmProgramHook.store (hook); }

// The caller holds slotLock. True for a sine that nobody chose: the kind is synthVoices, no sample
// is loaded and the id is not "default_sine".
bool TrackInstrumentSlot::isStandInVoiceLocked() const
{
    return instrumentKind == InstrumentKind::synthVoices && ! sampleLoaded && instrumentId != "default_sine";
}

bool TrackInstrumentSlot::isStandInVoice() const
{
    const juce::ScopedLock sl (slotLock);
    return isStandInVoiceLocked();
}

// Works in two holds of slotLock. The first learns whether the slot's player already uses the
// shared file and copies the rate and block size; the second installs. Between them a new player
// is built only if there is nothing to reuse.
bool TrackInstrumentSlot::loadGmProgram (SoundFontPlayer& shared, int bank, int program, bool onlyOverStandIn)
{
    if (! shared.isLoaded() || shared.getNumPresets() < 1)
    {
        setLoadError ("The default SoundFont is not loaded");
        return false;
    }

    const auto sharedPath = shared.getFilePath();
    bool reuse;
    double rate;
    int block;
    {
        const juce::ScopedLock sl (slotLock);
        reuse = soundFont != nullptr && soundFont->isLoaded() && soundFont->getFilePath() == sharedPath;
        rate = sampleRate;
        block = blockSize;
    }

    // The sharing player is built before slotLock is taken; sharing reads no file.
    std::unique_ptr<SoundFontPlayer> player;

    if (! reuse)
    {
        player = std::make_unique<SoundFontPlayer>();

        if (! player->shareSoundFontFrom (shared) || ! player->isLoaded())
        {
            setLoadError (player->getLastError());
            return false;
        }

        if (rate > 0.0)
            player->prepareToPlay (rate, block);
    }

    // Runs in the gap between the two holds, where another load can finish. A hook can change the
    // slot there to exercise the check below.
    if (auto* hook = gmProgramHook.load())
        hook (*this);

    std::unique_ptr<IHostedInstrument> retiredPlugin;
    std::unique_ptr<SfzInstrument> retiredSfz;
    {
        const juce::ScopedLock sl (slotLock);

        // A file load may have ended since the caller looked: what it loaded is the track's.
        if (onlyOverStandIn && ! isStandInVoiceLocked())
            return false;

        QuietOptions options;
        options.clearZoned = true;
        options.synthStop = QuietOptions::SynthStop::allSoundOffAndResetControllers;
        retiredSfz = std::move (sfzInstrument);
        quiet (options, retiredPlugin);

        // The old player ends up in the local declared outside this block, so it too is freed
        // after the lock. With a reused player only the preset changes.
        if (player != nullptr)
            std::swap (soundFont, player);

        soundFont->handleController (121, 0);

        // Track index 9 is the tenth channel, which General MIDI gives to drums, so its bank 0
        // means the percussion bank 128.
        if (trackIndex == 9 && bank == 0)
            bank = 128;

        program = juce::jlimit (0, 127, program);

        // Clamping comes first, then the table, which leaves drums alone. Program 110 becomes 46
        // here and the id below reads gm_program:46. Loading 46 again gives 46, since no result of
        // the table is itself replaced.
        if (bank != 128)
            program = gmSubstitute (program);

        auto preset = soundFont->findPreset (bank, program);

        // Unlike programChangeLocked, this search ends at preset 0, because a load must leave some
        // preset selected. A missing 128/16 tries 128/0, then 0/16, then the first preset in the
        // file.
        if (preset < 0 && bank == 128)
            preset = soundFont->findPreset (128, 0);
        if (preset < 0)
            preset = soundFont->findPreset (0, program);
        if (preset < 0)
            preset = 0;

        if (preset < soundFont->getNumPresets())
            soundFont->selectPreset (preset);

        const auto presetName = soundFont->getPresetInfo (preset).name;
        // The id follows the bank asked for, so a drum request keeps "midi:drums" even if the
        // search fell back to a preset from bank 0.
        const juce::String id = bank == 128 ? juce::String ("midi:drums") : "gm_program:" + juce::String (program);

        sampleLoaded = false;
        // Later program changes now go through the same four replacements as this load.
        gmProgramSubstitution = true;
        builtInSynthActive = false;
        setIdentityLocked (InstrumentKind::soundFont, id,
                           presetName.isNotEmpty() ? presetName : "GM Program " + juce::String (program));
    }

    setLoadError ({});
    return true;
}

// Loads the program as usual, then puts the caller's id in place of the one loadGmProgram made and
// keeps its display name. An empty id is refused before anything is touched.
bool TrackInstrumentSlot::loadSharedSoundFont (SoundFontPlayer& shared, int bank, int program, const juce::String& id)
{
    if (id.isEmpty() || ! loadGmProgram (shared, bank, program))
        return false;

    const juce::ScopedLock sl (slotLock);
    setIdentityLocked (InstrumentKind::soundFont, id, displayName);
    return true;
}

// Reads the file with no lock held, using a copy of the rate and block size. These may be out of
// date by the end of a long read, so installSoundFontPlayer prepares the player again.
bool TrackInstrumentSlot::loadSoundFontFile (const juce::String& path, const juce::String& id,
                                             const std::atomic<bool>* cancel)
{
    double rate;
    int block;
    {
        const juce::ScopedLock sl (slotLock);
        rate = sampleRate;
        block = blockSize;
    }

    juce::String error;
    auto player = readSoundFontFile (path, rate, block, error, cancel);

    if (player == nullptr)
    {
        setLoadError (error);
        return false;
    }

    return installSoundFontPlayer (std::move (player), path, id);
}

// Uses no state of the slot and reports through the error argument, so the slow read is kept apart
// from the installing step.
std::unique_ptr<SoundFontPlayer> TrackInstrumentSlot::readSoundFontFile (const juce::String& path, double rate, int block,
                                                                         juce::String& error, const std::atomic<bool>* cancel)
{
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path) || ! juce::File (path).existsAsFile())
    {
        error = "SoundFont file not found: " + path;
        return nullptr;
    }

    auto player = std::make_unique<SoundFontPlayer>();
    // Stands on 44100 Hz and 512 samples when the slot has no usable values yet.
    player->prepareToPlay (rate > 0.0 ? rate : 44100.0, block >= 1 ? block : 512);

    if (! player->loadFromFile (path, cancel) || ! player->isLoaded() || player->getNumPresets() < 1)
    {
        // The player's own message comes first; the text about a missing preset serves only when
        // the player gives none.
        error = player->getLastError().isNotEmpty() ? player->getLastError() : "The SoundFont has no preset: " + path;
        return nullptr;
    }

    return player;
}

// Checks the player again because it may be handed over by a caller other than loadSoundFontFile.
// On failure the slot's instrument is left as it was.
bool TrackInstrumentSlot::installSoundFontPlayer (std::unique_ptr<SoundFontPlayer> player, const juce::String& path,
                                                  const juce::String& id)
{
    if (player == nullptr || ! player->isLoaded() || player->getNumPresets() < 1)
    {
        setLoadError ("The SoundFont has no preset: " + path);
        return false;
    }

    std::unique_ptr<IHostedInstrument> retiredPlugin;
    {
        const juce::ScopedLock sl (slotLock);

        if (sampleRate > 0.0)
            player->prepareToPlay (sampleRate, blockSize);

        // Controllers and preset are set while the player is still outside the slot, so it is
        // ready to play when it is swapped in.
        player->handleController (121, 0);
        player->selectPreset (0);

        QuietOptions options;
        options.synthStop = QuietOptions::SynthStop::allSoundOffAndResetControllers;
        quiet (options, retiredPlugin);
        std::swap (soundFont, player);

        const auto firstPresetName = soundFont->getPresetInfo (0).name;
        builtInSynthActive = false;
        sampleLoaded = false;
        // Tests the file's own name in lower case, so capitals do not matter and a folder with
        // this text in its name does not turn the replacements on.
        gmProgramSubstitution = fileName (path).toLowerCase().contains ("fluidr3_gm");
        setIdentityLocked (InstrumentKind::soundFont, id.isNotEmpty() ? id : "sf2:" + path,
                           firstPresetName.isNotEmpty() ? firstPresetName : fileNameWithoutExtension (path));
    }

    setLoadError ({});
    return true;
}

bool TrackInstrumentSlot::loadSfzFile (const juce::String& path, const juce::String& id, const std::atomic<bool>* cancel)
{
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path) || ! juce::File (path).existsAsFile())
    {
        setLoadError ("SFZ file not found: " + path);
        return false;
    }

    auto instrument = std::make_unique<SfzInstrument>();
    // The result is not looked at here; installSfzInstrument refuses an instrument that is not
    // loaded or has no region, with the instrument's own message where there is one.
    instrument->loadFromFile (path, cancel);
    return installSfzInstrument (std::move (instrument), path, id);
}

bool TrackInstrumentSlot::installSfzInstrument (std::unique_ptr<SfzInstrument> instrument, const juce::String& path,
                                                const juce::String& id)
{
    if (instrument == nullptr || ! instrument->isLoaded() || instrument->regionCount() < 1)
    {
        setLoadError (instrument != nullptr && instrument->getLastError().isNotEmpty()
                          ? instrument->getLastError()
                          : "The SFZ file has no region: " + path);
        return false;
    }

    std::unique_ptr<IHostedInstrument> retiredPlugin;
    std::unique_ptr<SfzInstrument> retiredSfz;
    {
        const juce::ScopedLock sl (slotLock);

        if (sampleRate > 0.0)
            instrument->setSampleRate (sampleRate);

        QuietOptions options;
        options.synthStop = QuietOptions::SynthStop::allSoundOffAndResetControllers;
        quiet (options, retiredPlugin);
        // Taken out after quiet, so the old instrument has had its all-notes-off, and freed after
        // the lock.
        retiredSfz = std::move (sfzInstrument);
        sfzInstrument = std::move (instrument);

        sampleLoaded = gmProgramSubstitution = false;
        builtInSynthActive = false;
        setIdentityLocked (InstrumentKind::sfz, id.isNotEmpty() ? id : "sfz:" + path, fileNameWithoutExtension (path));
    }

    setLoadError ({});
    return true;
}

// Loading the preset that is already active keeps the user's edited macros and deep parameters,
// while a different preset starts from its own defaults. Ids are compared after trimming and
// without regard to case.
bool TrackInstrumentSlot::loadBuiltInSynthPreset (const juce::String& presetId)
{
    if (! isBuiltInSynthPresetId (presetId))
    {
        setLoadError ("Not a built-in synth preset id: " + presetId);
        return false;
    }

    // Built and prepared before slotLock is taken; only the message thread replaces builtInSynth.
    std::unique_ptr<BuiltInSynth> created;

    if (builtInSynth == nullptr)
    {
        created = std::make_unique<BuiltInSynth>();
        created->prepareToPlay (sampleRate > 0.0 ? sampleRate : 44100.0, blockSize > 0 ? blockSize : 512);
    }

    std::unique_ptr<IHostedInstrument> retiredPlugin;
    {
        const juce::ScopedLock sl (slotLock);
        const auto trimmedId = presetId.trim();
        const auto samePreset = instrumentKind == InstrumentKind::builtInSynth
                                && trimmedId.equalsIgnoreCase (instrumentId);
        // Both answers are taken before anything below changes the kind, the id or the flags they
        // depend on.
        const auto keepMacros = samePreset && macrosEdited;
        const auto keepDeep = samePreset && hasDeepParams;

        const auto p = findBuiltInSynthPresetIndex (trimmedId);

        // An unknown preset returns before quiet, so the instrument in use goes on playing.
        if (p < 0)
        {
            // A synthesiser made for this call stays, prepared and idle.
            if (created != nullptr)
                builtInSynth = std::move (created);

            setLoadError ("Unknown built-in synth preset: " + presetId);
            return false;
        }

        // An existing synthesiser is already prepared at the slot's rate; re-preparing it here would
        // allocate while the render waits on slotLock.
        if (created != nullptr)
            builtInSynth = std::move (created);

        const auto& preset = getBuiltInSynthPresetRecord (p);
        builtInSynth->loadPreset (trimmedId, samePreset && ! hasDeepParams);

        QuietOptions options;
        options.synthStop = QuietOptions::SynthStop::resetControllersOnly;
        quiet (options, retiredPlugin);

        if (keepMacros)
        {
            // The macros are atomics, so they are copied into a plain array for the synthesiser,
            // which was given the preset just above and needs the edited values again.
            float values[8];

            for (size_t i = 0; i < 8; ++i)
                values[i] = macros[i].load();

            builtInSynth->setMacros (values);
        }
        else
        {
            for (size_t i = 0; i < 8; ++i)
                macros[i].store (preset.macroDefaults[i]);

            macrosEdited = false;
        }

        if (keepDeep)
        {
            juce::String copy;
            {
                const juce::SpinLock::ScopedLockType lock (deepParamsLock);
                // The spin lock covers only the copy of the text. Applying it takes longer, and
                // whoever spins on the lock should not wait for that.
                copy = deepParamsJson;
            }
            builtInSynth->applyDeepParamsJson (copy);
        }
        else if (! samePreset)
        {
            // Runs only for a different preset, so that overrides and drum settings of the last
            // one do not colour it. A reload without deep parameters skips this branch.
            builtInSynth->clearParamOverrides();
            builtInSynth->resetDrumVoiceSettings();
            {
                const juce::SpinLock::ScopedLockType lock (deepParamsLock);
                deepParamsJson.clear();
            }
            hasDeepParams = false;
        }

        sampleLoaded = gmProgramSubstitution = false;
        builtInSynthActive = true;
        // Stores the record's own id, not the text passed in, so spaces or odd capitals from a
        // caller do not remain in the slot.
        setIdentityLocked (InstrumentKind::builtInSynth, preset.id, preset.name);
    }

    setLoadError ({});
    return true;
}

bool TrackInstrumentSlot::setHostedInstrument (std::unique_ptr<IHostedInstrument> instrument, const juce::String& id,
                                               const juce::String& stateBase64)
{
    if (instrument == nullptr)
    {
        setLoadError ("No plug-in instrument to install");
        return false;
    }

    // Prepared and restored before slotLock is taken: plug-in calls can be slow.
    instrument->prepareToPlay (sampleRate > 0.0 ? sampleRate : 44100.0, blockSize >= 1 ? blockSize : 512);

    // The state goes in after prepareToPlay and before the plug-in is visible to the render, so
    // the first block it plays already has the restored settings.
    if (stateBase64.isNotEmpty())
        instrument->setStateBase64 (stateBase64);

    // Both names are asked for before the lock and before the pointer is moved away.
    const auto newId = id.isNotEmpty() ? id : instrument->getIdentifier();
    const auto pluginName = instrument->getName();

    std::unique_ptr<IHostedInstrument> retiredPlugin;
    {
        const juce::ScopedLock sl (slotLock);
        QuietOptions options;
        // Events left in hostedMidi were meant for the plug-in now leaving.
        options.clearHostedMidi = true;
        quiet (options, retiredPlugin);
        // quiet has already emptied this pointer, so the assignment deletes nothing under the
        // lock.
        hostedInstrument = std::move (instrument);

        sampleLoaded = gmProgramSubstitution = false;
        builtInSynthActive = false;
        setIdentityLocked (InstrumentKind::hostedPlugin, newId, pluginName.isNotEmpty() ? pluginName : newId);
    }

    setLoadError ({});
    return true;
}

// Takes out only the plug-in and leaves the other engines alone, which is why it does not go
// through quiet. retiredPlugin is declared before the lock so that the plug-in is deleted after it
// is released.
void TrackInstrumentSlot::removeHostedInstrument()
{
    std::unique_ptr<IHostedInstrument> retiredPlugin;
    const juce::ScopedLock sl (slotLock);
    takePostedNotesLocked (false);
    pendingMidi.clear();
    hostedMidi.clear();

    if (hostedInstrument != nullptr)
    {
        hostedInstrument->sendAllNotesOff();
        retiredPlugin = std::move (hostedInstrument);
    }

    // The identity changes only if the plug-in was the active instrument; a slot that plays
    // something else keeps its name and flags.
    if (instrumentKind == InstrumentKind::hostedPlugin)
    {
        sampleLoaded = gmProgramSubstitution = false;
        setIdentityLocked (InstrumentKind::synthVoices, "default_sine", "Default (Sine)");
    }
}
} // namespace hxv
