#include "engine/slots/Instruments.h"

#include "engine/pads/Pads.h"
#include "engine/render/OfflineRender.h"
#include "engine/slots/TrackSlots.h"
#include "engine/transport/MidiSequencePlayer.h"
#include "engine/slots/TrackInstrumentSlot.h"
#include "engine/tracks/TrackNameRules.h"
#include "instruments/BuiltInSynth.h"
#include "instruments/IHostedInstrument.h"
#include "instruments/SfzInstrument.h"
#include "instruments/SoundFontPlayer.h"
#include "instruments/Vst3HostedInstrument.h"
#include "library/MultisampleFolderPreset.h"

namespace hxv
{
namespace
{
// The absolute-path test comes first because juce::File expects a full path and asserts in debug
// builds on a relative one. A folder gives false, since existsAsFile accepts files only.
bool namesExistingFile (const juce::String& path)
{
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return false;
    const juce::File f (path);
    return f.existsAsFile();
}

// Needed because getIntValue reads leading digits and ignores the rest: "12abc" would pass as 12.
// A sign is refused too, so "-1" is no number here.
bool isDigitsOnly (const juce::String& text)
{
    return text.isNotEmpty() && text.containsOnly ("0123456789");
}

bool isUnknownWord (const juce::String& text)
{
    return text.isEmpty() || text.equalsIgnoreCase ("unknown");
}
} // namespace

Instruments::Instruments (Links l) : links (l)
{
    instrumentCatalog.load (getInstrumentCatalogFile());
    pluginHost.loadKnownPluginList (getKnownPluginsFile());
    pluginHost.loadSearchPaths (juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                                    .getChildFile (".orvane")
                                    .getChildFile ("vst3_paths.json"));
}

//==============================================================================
void Instruments::startDefaultSoundFontLoad()
{
    if (links.shuttingDown.load())
        return;

    // The callback captures this, so shutDownSoundFontLoader has to run before this object goes.
    // The shutdown flag is read again inside it because the engine may have begun to close during
    // the load.
    defaultSoundFont.startLoad (links.sampleRate.load(), links.blockSize.load(), [this]
                                {
                                    if (links.shuttingDown.load())
                                        return;

                                    // A bounce owns the slots now; the next play or render applies them.
                                    if (links.offlineRender.isActive())
                                        defaultSoundFont.programsPending().store (true);
                                    else
                                        applyGmProgramsToTracks (false, true);

                                    // The exchange empties the member before the call, so the
                                    // function runs once even if applyPendingGmPrograms also gets
                                    // here, and it may itself register a new one without that
                                    // being wiped.
                                    if (auto then = std::exchange (afterGmPrograms, {}))
                                        then();
                                });
}

void Instruments::waitForSoundFontLoader() { defaultSoundFont.waitForLoader(); }

// The shutdown mark goes first, so a running load can drop its result; waiting first would sit
// through the whole load.
void Instruments::shutDownSoundFontLoader()
{
    defaultSoundFont.beginShutdown();
    waitForSoundFontLoader();
}

void Instruments::applyPendingGmPrograms()
{
    if (defaultSoundFont.isLoading() || defaultSoundFont.programsPending().load())
        applyGmProgramsToTracks (true, true);

    // The programs are in, so whatever waited for them need not wait for the load's own message.
    if (juce::MessageManager::existsAndIsCurrentThread())
        if (auto then = std::exchange (afterGmPrograms, {}))
            then();
}

// Testing for a running load and marking the programs pending happen under one hold of the lock.
// Were they apart, the load could end between them and the kept function would wait for a message
// that never comes.
bool Instruments::runOnceGmProgramsApplied (std::function<void()> then)
{
    {
        // Under the lock the loader ends its load with: it then sees the programs pending and posts.
        const juce::ScopedLock fontLock (defaultSoundFont.getLock());

        if (! defaultSoundFont.isLoading())
            return false;

        defaultSoundFont.programsPending().store (true);
    }

    // Assigned after the lock is released, which holds up because this member is touched on the
    // message thread only.
    afterGmPrograms = std::move (then);
    return true;
}

// Blocks the caller for the length of a load when the font is not in yet. Call it with neither the
// list lock nor the font lock held: the loader needs the font's lock to finish. False means the
// font could not be loaded, and callers then go on to another source.
bool Instruments::ensureDefaultSoundFont()
{
    if (defaultSoundFont.isLoaded())
        return true;

    startDefaultSoundFontLoad();
    waitForSoundFontLoader();
    return defaultSoundFont.isLoaded();
}

bool Instruments::loadSoundFontFileIntoSlot (int trackIndex, const juce::String& path, const juce::String& id,
                                             const std::atomic<bool>* cancel)
{
    auto* slot = links.slots.getTrackSlot (trackIndex);

    if (slot == nullptr)
        return false;

    // The chain stops at the first failure, so if the shared font is not available or the slot
    // does not take its program, the same path is read below as an ordinary file owned by this
    // slot.
    if (isDefaultSoundFontPath (path) && ensureDefaultSoundFont() && playDefaultFontProgram (*slot, trackIndex, id))
        return true;

    return slot->loadSoundFontFile (path, id, cancel);
}

bool Instruments::isDefaultSoundFontPath (const juce::String& path) const
{
    return juce::File::isAbsolutePath (path) && juce::File (path) == findDefaultSoundFontFile();
}

// Picks the bank and program as channel state dictates: track 9 gets bank 128, other tracks bank
// 0, and a missing program becomes 0. Track 20, for instance, has no channel, so it reads -1 and
// plays program 0 of bank 0.
bool Instruments::playDefaultFontProgram (TrackInstrumentSlot& slot, int trackIndex, const juce::String& id)
{
    // The General MIDI font is read once and shared; a copy per track would cost its whole size each.
    const int program = juce::isPositiveAndBelow (trackIndex, 16) ? links.player.getChannelProgram (trackIndex) : -1;
    const int bank = trackIndex == 9 ? 128 : 0;
    // List lock before font lock, the order the other methods keep; the reverse order here could
    // deadlock against them. The font lock also keeps the shared player in place while the slot
    // takes it up.
    const juce::ScopedLock listLock (links.slots.getListLock());
    const juce::ScopedLock fontLock (defaultSoundFont.getLock());
    auto* shared = defaultSoundFont.getPlayer();
    return shared != nullptr && slot.loadSharedSoundFont (*shared, bank, juce::jmax (0, program), id);
}

// For the default font the result is a player that shares the loaded data, so nothing is read from
// disk once the font is in. When sharing fails, it falls through to a normal file read, which is
// also where error gets its text.
std::unique_ptr<SoundFontPlayer> Instruments::readSoundFontCopy (const juce::String& path, juce::String& error,
                                                                 const std::atomic<bool>* cancel)
{
    if (isDefaultSoundFontPath (path) && ensureDefaultSoundFont())
    {
        auto copy = std::make_unique<SoundFontPlayer>();
        const juce::ScopedLock fontLock (defaultSoundFont.getLock());

        if (auto* shared = defaultSoundFont.getPlayer(); shared != nullptr && copy->shareSoundFontFrom (*shared))
            return copy;
    }

    return TrackInstrumentSlot::readSoundFontFile (path, links.sampleRate.load(), links.blockSize.load(), error, cancel);
}

// Tests isLoaded rather than calling ensureDefaultSoundFont, so an install does not start a load
// or wait for one. If the font is not loaded, the copy itself goes into the slot.
bool Instruments::installTrackSoundFont (int trackIndex, std::unique_ptr<SoundFontPlayer> copy, const juce::String& path,
                                         const juce::String& id)
{
    auto* slot = links.slots.getTrackSlot (trackIndex);

    if (slot == nullptr || copy == nullptr)
        return false;

    // The General MIDI font plays the channel's program from the shared font; its copy read nothing.
    if (isDefaultSoundFontPath (path) && defaultSoundFont.isLoaded() && playDefaultFontProgram (*slot, trackIndex, id))
        return true;

    return slot->installSoundFontPlayer (std::move (copy), path, id);
}

// A negative program or bank means "take the channel's own". With (3, -1, -1) track 3 plays what
// channel 3 last chose; with (3, 40, -1) it plays program 40 in channel 3's bank. Returns false
// without touching the slot during an offline render, for an unknown track, or when the font does
// not load.
bool Instruments::assignSoundFontProgram (int trackIndex, int program, int bank)
{
    if (links.offlineRender.isActive() || links.slots.getTrackSlot (trackIndex) == nullptr)
        return false;

    if (! ensureDefaultSoundFont())
        return false;

    // The player lock is taken alone: the audio thread holds it while it takes the slot-list lock.
    if (program < 0)
        program = juce::isPositiveAndBelow (trackIndex, 16) ? links.player.getChannelProgram (trackIndex) : -1;

    if (bank < 0)
        bank = trackIndex == 9 ? 128
                               : juce::jmax (0, juce::isPositiveAndBelow (trackIndex, 16) ? links.player.getChannelBank (trackIndex) : 0);

    // The drum track cannot use the melodic bank: a request for (9, 5, 0) becomes program 5 of
    // bank 128. Other explicit banks on track 9 stand as given.
    if (bank == 0 && trackIndex == 9)
        bank = 128;

    const juce::ScopedLock listLock (links.slots.getListLock());
    const juce::ScopedLock fontLock (defaultSoundFont.getLock());

    // The slot is looked up afresh under the list lock. The earlier check ran before a load that
    // may have taken long, and the list can have changed since.
    auto* slot = juce::isPositiveAndBelow (trackIndex, (int) links.slots.getListLocked().size()) ? links.slots.getListLocked()[(size_t) trackIndex].get() : nullptr;
    auto* shared = defaultSoundFont.getPlayer();
    if (slot == nullptr || shared == nullptr)
        return false;

    // The clamp also settles a program still at -1, as for a track past 15 or a channel without a
    // program: it becomes 0.
    return slot->loadGmProgram (*shared, bank, juce::jlimit (0, 127, program));
}

// Gives each slot its channel's program from the shared font. With onlyDefaultSineSlots, slots
// with an instrument of their own are passed over; without it, all slots are replaced.
void Instruments::applyGmProgramsToTracks (bool waitForLoader, bool onlyDefaultSineSlots)
{
    startDefaultSoundFontLoad();
    // The loader's own thread must not wait for itself, as that would never return.
    if (waitForLoader && ! defaultSoundFont.isOnLoaderThread())
        waitForSoundFontLoader();

    // Channel state is gathered before the slot and font locks, because the audio thread takes the
    // list lock while holding the player's.
    std::array<int, 16> programs {}, banks {};
    for (int channel = 0; channel < 16; ++channel)
    {
        const auto program = links.player.getChannelProgram (channel);
        const auto bank = links.player.getChannelBank (channel);
        programs[(size_t) channel] = program >= 0 ? juce::jlimit (0, 127, program) : 0;
        // A channel's bank counts only once it has a program. Channel 2 with program -1 and bank 7
        // gives bank 0, program 0; channel 9 with program -1 gives bank 128, and so does channel 9
        // with program 5 and bank 0.
        banks[(size_t) channel] = program >= 0 ? juce::jmax (0, bank) : (channel == 9 ? 128 : 0);
        if (channel == 9 && banks[(size_t) channel] == 0)
            banks[(size_t) channel] = 128;
    }

    const juce::ScopedLock listLock (links.slots.getListLock());
    const juce::ScopedLock fontLock (defaultSoundFont.getLock());

    // Still loading, as happens when the caller chose not to wait. The pending flag makes
    // applyPendingGmPrograms come back here later, and until then a full apply leaves the slots on
    // the placeholder sine.
    if (! defaultSoundFont.isLoaded() && defaultSoundFont.isLoading())
    {
        defaultSoundFont.programsPending().store (true);
        if (! onlyDefaultSineSlots)
            for (auto& slot : links.slots.getListLocked())
                slot->usePlaceholderSine();
        return;
    }

    // Cleared even when the load failed and there is no player, or every later call to
    // applyPendingGmPrograms would try again.
    defaultSoundFont.programsPending().store (false);
    auto* shared = defaultSoundFont.getPlayer();

    for (size_t i = 0; i < links.slots.getListLocked().size(); ++i)
    {
        auto& slot = *links.slots.getListLocked()[i];
        // A sine the track chose is its voice, not a stand-in for the font (a reopened copy plays it so).
        if (onlyDefaultSineSlots && ! slot.isStandInVoice())
            continue;

        // The slot says again whether it is a stand-in when the program goes in: a file load that
        // ends in between keeps its instrument.
        if (shared != nullptr)
        {
            // Only the first 16 tracks have a channel. Track 16 and up take bank 0, program 0,
            // since reading the arrays at i would run past their end.
            const bool ownChannel = i < 16;
            slot.loadGmProgram (*shared, ownChannel ? banks[i] : 0, ownChannel ? programs[i] : 0, onlyDefaultSineSlots);
        }
        else if (! onlyDefaultSineSlots)
        {
            slot.usePlaceholderSine();
        }
    }
}

//==============================================================================
bool Instruments::assignInstrument (int trackIndex, const juce::String& instrumentId, const juce::String& roleHint,
                                    const juce::String& genre, const std::atomic<bool>* cancel)
{
    // Order of work: the two special ids, then the loader that the id's prefix names, then the
    // catalogue or expansion index, then the fallbacks. Each successful load returns at once, so
    // reaching the fallbacks means the asked-for instrument did not load. True therefore says that
    // the track has a voice, not that it is the requested one; getRequestedLoadError-style
    // reporting relies on the error stored further down.
    auto* slot = links.slots.getTrackSlot (trackIndex);
    if (slot == nullptr || links.offlineRender.isActive())
        return false;

    // Clears what an earlier assignment left, so a success now does not show an old failure.
    slot->setRequestedLoadError ({});
    const auto id = instrumentId.trim();

    if (id.isEmpty() || id.equalsIgnoreCase ("default_sine"))
    {
        slot->useDefaultSine();
        return true;
    }

    if (id.equalsIgnoreCase ("mpc_pads"))
    {
        slot->setPadMode (true);
        // A track takes over as active pad track only when no other holds that place, it is among
        // the first 16 and its sampler has something to play.
        if (links.pads.getActivePadTrack() < 0 && trackIndex <= 15 && links.pads.getPadSampler (trackIndex).hasAnySample())
            links.pads.claimActivePadTrack (trackIndex);
        return true;
    }

    // What the fallbacks work from. A copy, since instrument loads may run off the message thread
    // while the catalogue changes there.
    const auto catalogueItem = instrumentCatalog.findItemCopy (id);
    const auto* item = catalogueItem.has_value() ? &*catalogueItem : nullptr;
    const auto trackName = slot->getTrackName().trim();
    const bool genericName = isGenericTrackName (trackName);
    const auto trimmedRole = roleHint.trim();

    // The first usable text wins: the caller's role, then the catalogue item's role, family or
    // display name, then the track name unless generic, then the id. An item with role "unknown"
    // and family "Bass" gives "Bass".
    auto hint = trimmedRole;
    if (hint.isEmpty() && item != nullptr)
    {
        if (! isUnknownWord (item->canonical_role))
            hint = item->canonical_role;
        else if (! isUnknownWord (item->family))
            hint = item->family;
        else if (item->display_name.isNotEmpty())
            hint = item->display_name;
    }
    if (hint.isEmpty() && ! genericName)
        hint = trackName;
    if (hint.isEmpty())
        hint = id;

    // Any one sign is enough, and track 9 counts as drums whatever its names say. This decides the
    // kit and the last resort below.
    const bool drums = trackIndex == 9 || isDrumName (roleHint) || isDrumName (id)
                       || (item != nullptr
                           && (item->family.equalsIgnoreCase ("Drums") || isDrumName (item->canonical_role)
                               || isDrumName (item->display_name)))
                       || (! genericName && isDrumName (trackName));

    // The lower-case copy serves only to compare prefixes. Paths are cut from id itself, because
    // lowering them would break file names on case-sensitive systems.
    const auto lower = id.toLowerCase();
    const auto pathAfter = [&id] (int prefixLength) { return id.substring (prefixLength).trim(); };

    const auto createHosted = [this, slot] (const juce::String& pluginId)
    {
        auto instrument = createHostedInstrument (pluginId);
        return instrument != nullptr && slot->setHostedInstrument (std::move (instrument), pluginId, {});
    };

    // Stays false for program, synth and VST3 ids, which name their source completely: when one of
    // those fails there is nothing to look up, and control goes straight to the fallbacks.
    bool tryCatalogue = false;

    // Has to come before the general "midi:" test, which would also match it and play the
    // channel's program instead of the kit.
    if (lower == "midi:drums")
    {
        if (assignSoundFontProgram (trackIndex, 0, 128))
            return true;
    }
    else if (lower.startsWith ("gm_program:"))
    {
        // "gm_program:" is 11 characters long. "gm_program:40" gives 40 and "gm_program:300" is
        // clamped to 127. Anything over four digits becomes 127 unread, so a long number cannot
        // overflow the int. Text that is neither digits nor "drums" leaves -1 and -1, the
        // channel's own program and bank.
        const auto rest = id.substring (11).trim();
        int program = -1, bank = -1;
        if (rest.equalsIgnoreCase ("drums"))
            program = 0, bank = 128;
        else if (isDigitsOnly (rest))
            program = juce::jlimit (0, 127, rest.length() > 4 ? 127 : rest.getIntValue());

        if (assignSoundFontProgram (trackIndex, program, bank))
            return true;
    }
    else if (lower.startsWith ("midi:"))
    {
        if (assignSoundFontProgram (trackIndex, -1, -1))
            return true;
    }
    else if (isBuiltInSynthPresetId (id))
    {
        if (slot->loadBuiltInSynthPreset (id))
            return true;
    }
    else if (isVst3InstrumentId (id))
    {
        if (createHosted (id))
            return true;
    }
    else if (lower.startsWith ("sf2:") || lower.startsWith ("sfz:") || lower.startsWith ("sample:")
             || lower.startsWith ("xpm:"))
    {
        const bool isSample = lower.startsWith ("sample:");
        // "sample:" is 7 characters long, the other three prefixes 4.
        const auto path = pathAfter (isSample ? 7 : 4);
        if (namesExistingFile (path))
        {
            if (lower.startsWith ("sf2:") && loadSoundFontFileIntoSlot (trackIndex, path, id, cancel))
                return true;
            if (lower.startsWith ("sfz:") && slot->loadSfzFile (path, id, cancel))
                return true;
            if (isSample && slot->loadSampleFile (path, links.formats, id))
                return true;
            if (lower.startsWith ("xpm:"))
            {
                InstrumentPresetRecord record;
                if (ExpansionInstrumentIndex::readPresetFromXpm (juce::File (path), record)
                    && slot->loadZonedPreset (record, links.formats, id))
                    return true;
            }
        }
        // Reached when the file is missing and also when it did not load, since an item with this
        // same id may point to a usable source.
        tryCatalogue = true;
    }
    else if (lower.startsWith ("multisample:"))
    {
        // A folder of note-named samples, as a catalogue's multisample item plays it.
        if (const juce::File folder (pathAfter (12)); juce::File::isAbsolutePath (pathAfter (12)) && folder.isDirectory()
            && slot->loadZonedPreset (makeMultisampleFolderPreset (folder, id, {}), links.formats, id))
            return true;
        tryCatalogue = true;
    }
    else
    {
        tryCatalogue = true;
    }

    if (tryCatalogue)
    {
        // Expansion presets are searched only for ids the catalogue does not know, so a catalogue
        // item wins when both have the id. The preset is a copy, so the index's lock is not held
        // during the load.
        if (item == nullptr)
        {
            if (const auto preset = findExpansionPreset (id))
                if (slot->loadZonedPreset (*preset, links.formats, id))
                    return true;
        }
        else if (item->source_type == "orvane_analog" || item->source_type == "orvane_studio")
        {
            if (slot->loadBuiltInSynthPreset (item->id))
                return true;
        }
        else if (item->source_type == "vst3")
        {
            if (createHosted (item->id))
                return true;
        }
        else if (item->source_type == "multisample_folder" || item->source_type == "multisample")
        {
            // Built here, on the loading thread: the folder's samples are read as the zones load.
            if (juce::File::isAbsolutePath (item->path)
                && slot->loadZonedPreset (makeMultisampleFolderPreset (juce::File (item->path), id, item->display_name),
                                          links.formats, id))
                return true;
        }
        else if (namesExistingFile (item->path))
        {
            const auto& type = item->source_type;
            if (type == "sfz" && slot->loadSfzFile (item->path, id, cancel))
                return true;
            if (type == "sf2" && slot->loadSoundFontFile (item->path, id, cancel))
                return true;
            if (type == "audio" || type == "sample")
                if (slot->loadSampleFile (item->path, links.formats, id))
                    return true;
            if (type == "xpm")
            {
                InstrumentPresetRecord record;
                if (ExpansionInstrumentIndex::readPresetFromXpm (juce::File (item->path), record)
                    && slot->loadZonedPreset (record, links.formats, id))
                    return true;
            }
        }
    }

    // Fallbacks: a track is never left silent. Why the asked-for one failed is kept past their loads.
    slot->setRequestedLoadError (slot->getLastLoadError());
    // Each later source is asked only while none before it named a preset, going from the most
    // specific hint to plain "Drums".
    auto preset = suggestBuiltInPreset (hint, genre);
    if (preset.isEmpty() && trimmedRole.isNotEmpty())
        preset = suggestBuiltInPreset (trimmedRole, genre);
    if (preset.isEmpty() && item != nullptr)
        preset = suggestBuiltInPreset (item->display_name + " " + item->family, genre);
    if (preset.isEmpty() && ! genericName)
        preset = suggestBuiltInPreset (trackName, genre);
    if (preset.isEmpty() && drums)
        preset = suggestBuiltInPreset ("Drums", genre);

    if (preset.isNotEmpty() && slot->loadBuiltInSynthPreset (preset))
        return true;

    if (ensureDefaultSoundFont())
    {
        if (drums)
        {
            if (assignSoundFontProgram (trackIndex, 0, 128))
                return true;
        }
        else
        {
            // A program already chosen on the channel outranks the names. With none, the loop
            // takes the first name that maps to a program and stops; if no name does, jmax turns
            // -1 into 0.
            int program = juce::isPositiveAndBelow (trackIndex, 16) ? links.player.getChannelProgram (trackIndex) : -1;
            if (program > 127)
                program = -1;

            juce::StringArray names { hint };
            if (trimmedRole.isNotEmpty())
                names.add (roleHint);
            if (! genericName)
                names.add (trackName);
            names.add (id);

            for (int i = 0; program < 0 && i < names.size(); ++i)
                program = gmProgramFromName (names[i]);

            if (assignSoundFontProgram (trackIndex, juce::jmax (0, program), 0))
                return true;
        }
    }

    // Reached only without a usable font program. These built-in presets need no file, so they are
    // the end of the chain.
    if (drums)
        return slot->loadBuiltInSynthPreset ("studio:gm_808_drum_kit");

    if (isBassName (hint) || isBassName (roleHint) || isBassName (id))
        return slot->loadBuiltInSynthPreset ("analog:moog_sub_bass");

    return slot->loadBuiltInSynthPreset ("analog:lofi_warm_keys");
}

// Instantiation runs on the calling thread: VST3 plug-ins expect to be created on the message thread.
std::unique_ptr<IHostedInstrument> Instruments::createHostedInstrument (const juce::String& pluginId)
{
    // Before an audio device is running both figures can be 0, which would be useless to a
    // plug-in, so 44100 Hz and 512 samples stand in.
    const auto rate = links.sampleRate.load() > 0.0 ? links.sampleRate.load() : 44100.0;
    const auto block = links.blockSize.load() > 0 ? links.blockSize.load() : 512;
    juce::String error;
    auto instrument = pluginHost.createInstrument (pluginId, rate, block, error);
    if (error.isNotEmpty())
        juce::Logger::writeToLog (error);

    return instrument;
}

// The instrument is handed over only if the slot exists and no render is active; otherwise it is
// destroyed when this call ends and the slot keeps what it had.
bool Instruments::installTrackSfzInstrument (int trackIndex, std::unique_ptr<SfzInstrument> instrument,
                                             const juce::String& path, const juce::String& instrumentId)
{
    auto* slot = links.slots.getTrackSlot (trackIndex);
    return slot != nullptr && ! links.offlineRender.isActive()
           && slot->installSfzInstrument (std::move (instrument), path, instrumentId);
}

//==============================================================================
juce::String Instruments::getTrackInstrumentId (int trackIndex) const
{
    const auto* slot = links.slots.getTrackSlot (trackIndex);
    return slot != nullptr ? slot->getInstrumentId() : juce::String();
}

// An empty state is refused rather than passed on, so a project without saved plug-in data leaves
// the plug-in as it is.
bool Instruments::setTrackPluginState (int trackIndex, const juce::String& base64State)
{
    auto* slot = links.slots.getTrackSlot (trackIndex);
    return slot != nullptr && base64State.isNotEmpty() && slot->setHostedInstrumentState (base64State);
}

juce::String Instruments::getTrackPluginState (int trackIndex)
{
    auto* slot = links.slots.getTrackSlot (trackIndex);
    return slot != nullptr ? slot->getHostedInstrumentState() : juce::String();
}

IHostedInstrument* Instruments::getTrackHostedInstrument (int trackIndex) const
{
    const juce::ScopedLock sl (links.slots.getListLock());
    if (! juce::isPositiveAndBelow (trackIndex, (int) links.slots.getListLocked().size()))
        return nullptr;
    return links.slots.getListLocked()[(size_t) trackIndex]->getHostedInstrument();
}

void Instruments::loadTrackSample (int trackIndex, const juce::String& path, const juce::String& name)
{
    auto* slot = links.slots.getTrackSlot (trackIndex);
    if (slot == nullptr || links.offlineRender.isActive())
        return;

    slot->loadSampleFile (path, links.formats, {});
    if (name.isNotEmpty())
        slot->setTrackName (name);
}

// Kind and synth are both asked for under one hold of the list lock, so the slot cannot leave the
// list between the two questions.
bool Instruments::isTrackBuiltInSynth (int trackIndex) const
{
    const juce::ScopedLock sl (links.slots.getListLock());
    if (! juce::isPositiveAndBelow (trackIndex, (int) links.slots.getListLocked().size()))
        return false;
    const auto& slot = *links.slots.getListLocked()[(size_t) trackIndex];
    return slot.getInstrumentKind() == InstrumentKind::builtInSynth && slot.hasBuiltInSynth();
}

void Instruments::clearTrackPlugin (int trackIndex)
{
    if (auto* slot = links.slots.getTrackSlot (trackIndex))
        slot->removeHostedInstrument();
}

//==============================================================================
std::map<juce::String, juce::StringArray> Instruments::getExpansionPresetsByCategory() const
{
    return expansionIndex.getPresetsByCategory();
}

int Instruments::scanExpansionsFolder (const juce::File& folder) { return expansionIndex.scanExpansionsFolder (folder); }

std::optional<InstrumentPresetRecord> Instruments::findExpansionPreset (const juce::String& id) const
{
    const juce::ScopedLock sl (expansionIndex.getLock());
    if (const auto* record = expansionIndex.findPreset (id))
        return *record;

    return std::nullopt;
}
} // namespace hxv
