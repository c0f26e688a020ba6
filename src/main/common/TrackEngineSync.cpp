/*
 * Brings the engine's track slots in line with the project's MIDI tracks. The sync walks the
 * mixer's track nodes, turns each track's index into a slot number, adds slots until that number
 * exists and picks a way of loading from the shape of the instrument id. For presets, newly opened
 * plug-ins and loads by id, the slot is then asked which id it holds, and the answer separates
 * success from a fallback sound. Samples, fonts and library items travel as a TrackFileLoad, so
 * one routine serves both a load run here and one handed to a starter. The mix is pushed last for
 * each track.
 */
#include "main/common/TrackEngineSync.h"

#include "engine/AudioEngine.h"
#include "engine/slots/TrackInstrumentSlot.h"
#include "instruments/BuiltInSynthPresets.h"
#include "instruments/IHostedInstrument.h"
#include "main/common/ProjectEngineFollower.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "project/ProjectTree.h"
#include "project/SynthMacros.h"
#include "project/Track.h"

#include <cmath>

namespace IDs = Project::IDs;

namespace
{
/** True when the slot now plays what was asked for, in that form or one the engine resolved it to;
    false when the engine fell back to a preset or a General MIDI program of its own choosing. */
bool slotPlaysRequestedInstrument (bool assigned, const juce::String& requested, const juce::String& slotId)
{
    // An assignment can report success and still leave a substitute sound in the slot, so the
    // slot's own id is needed as a second witness.
    if (! assigned || slotId.isEmpty())
        return false;

    if (slotId == requested)
        return true;

    // A different id still counts when it looks like a resolved form: a request for
    // "expansion:kit" that ends as "sfz:/kit.sfz" passes, while one that ends as "gm_program:0"
    // fails. A request for a preset or program can therefore pass only through the exact match
    // above.
    return ! hxv::isBuiltInSynthPresetId (slotId) && ! isGmOrMidiProgramId (slotId) && slotId != "default_sine";
}

hxv::TrackInstrumentSlot* slotFor (hxv::AudioEngine& engine, int slot)
{
    return engine.getSlots().getTrackSlot (slot);
}
} // namespace

bool isGmOrMidiProgramId (const juce::String& instrumentId)
{
    return instrumentId.startsWith ("gm_program:") || instrumentId.startsWith ("midi:");
}

bool isDefaultSineId (const juce::String& instrumentId)
{
    return instrumentId.isEmpty() || instrumentId == "default_sine";
}

bool isSampleInstrumentId (const juce::String& instrumentId) { return instrumentId.startsWith ("sample:"); }

juce::File samplePathFromInstrumentId (const juce::String& instrumentId)
{
    const int at = instrumentId.indexOf ("sample:");

    if (at < 0)
        return {};

    const auto path = instrumentId.substring (at + 7).trim();
    // A relative path gives an empty File, because juce::File expects an absolute one; callers see
    // that as a file that does not exist.
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

GmProgramChoice resolveTrackGmProgram (const juce::ValueTree& track, const juce::String& instrumentId, int channel)
{
    GmProgramChoice choice;
    // Channels count from 0 here, so 9 is General MIDI's percussion channel 10. The sync passes
    // the slot number as the channel, which makes a track on slot 9 a drum track whatever its id
    // says.
    bool drum = channel == 9 || instrumentId == "midi:drums" || instrumentId == "gm_program:drums";

    if (track.isValid())
    {
        // A stored program outside 0..127 is ignored and leaves -1 in place, so the caller can
        // tell "not set" from program 0.
        if (track.hasProperty (IDs::midiProgram))
            if (const int program = track.getProperty (IDs::midiProgram); juce::isPositiveAndNotGreaterThan (program, 127))
                choice.program = program;

        // The instrument name matches "drum" anywhere and in any case, but the track name must be
        // exactly "drums": a track named "drums 2" is not made a drum track by its name.
        if (track.getProperty (IDs::midiInstrumentName).toString().containsIgnoreCase ("drum"))
            drum = true;
        else if (track.getProperty (IDs::name).toString() == "drums")
            drum = true;
    }

    // A number in the id wins over the stored program: with midiProgram 12, "gm_program:40" gives
    // 40 and "gm_program:200" is limited to 127. Text that is neither digits nor "drums" keeps the
    // 12.
    if (instrumentId.startsWith ("gm_program:"))
    {
        const auto rest = instrumentId.substring (11).trim();

        if (rest == "drums")
        {
            drum = true;
            choice.program = juce::jmax (0, choice.program);
        }
        else if (rest.isNotEmpty() && rest.containsOnly ("0123456789"))
        {
            // Long digit runs would overflow an int; any of them is above 127 anyway.
            choice.program = rest.length() > 3 ? 127 : juce::jlimit (0, 127, rest.getIntValue());
        }
    }

    // Runs after both sources have been read, so drums found by channel, name or id all end on
    // bank 128. A program still at -1 becomes 0 here; only a melodic track can come back with -1.
    if (drum)
    {
        choice.bank = 128;
        choice.program = juce::jmax (0, choice.program);
    }

    return choice;
}

int getTrackMidiChannel (const Project::ProjectState& project, int trackIndex)
{
    if (trackIndex < 0)
        return trackIndex;

    const auto track = project.getTracks().getTrack (trackIndex);

    // A track the project does not hold yet plays on the slot of its index.
    return track.isValid() ? Project::trackEngineSlot (track) : trackIndex;
}

void pushDefaultVoiceSettings (const Project::ProjectState& project, hxv::AudioEngine& engine, int trackIndex)
{
    const auto track = project.getTracks().getTrack (trackIndex);

    // Audio tracks have no slot of their own here; without this check their slot number of -1
    // would go to the slot lookup.
    if (! track.isValid() || Project::isAudioTrack (track))
        return;

    const int slot = getTrackMidiChannel (project, trackIndex);

    if (auto* s = slotFor (engine, slot))
    {
        // A missing property reads as 1, the first waveform. Stored 3 becomes 2 in the slot, and a
        // value outside 1..4, such as 7, becomes 0.
        const int stored = track.getProperty (IDs::defaultSynthWaveform, 1);
        s->setDefaultWaveform (stored >= 1 && stored <= 4 ? stored - 1 : 0); // 1..4 in the project, 0..3 in the slot
    }

    // Parameter order of the slot: attack, decay, sustain, release, cutoff, velocity to cutoff, LFO rate, depth.
    const std::pair<const juce::Identifier*, float> settings[] = {
        { &IDs::defaultSynthAttack, 0.001f },   { &IDs::defaultSynthDecay, 0.0f },
        { &IDs::defaultSynthSustain, 1.0f },    { &IDs::defaultSynthRelease, 0.2f },
        { &IDs::defaultSynthCutoff, 16000.0f }, { &IDs::defaultSynthCutoffVelocityDelta, 0.0f },
        { &IDs::defaultSynthLfoRate, 5.0f },    { &IDs::defaultSynthLfoDepth, 0.0f },
    };

    // A row's position in the table is the parameter number given to the slot, so reordering rows
    // would send values to the wrong parameters. A property the track lacks still sends its row's
    // default, which replaces what an earlier track or edit left in the slot.
    for (int i = 0; i < (int) std::size (settings); ++i)
        if (auto* s = slotFor (engine, slot))
            s->setDefaultVoiceParameter (i, (float) (double) track.getProperty (*settings[i].first, settings[i].second));
}

bool isTrackMixProperty (const juce::Identifier& property)
{
    return property == IDs::volume || property == IDs::pan || property == IDs::mute || property == IDs::solo
           || property == IDs::sendA || property == IDs::sendB;
}

bool loadTrackInstrumentFile (hxv::AudioEngine& engine, const TrackFileLoad& load, const std::atomic<bool>* cancel)
{
    // A sample goes straight to the slot instead of through the instrument assignment, so neither
    // the fallback id nor the cancel flag plays a part in this branch.
    if (load.samplePath.isNotEmpty())
    {
        auto* s = engine.getSlots().getTrackSlot (load.slot);

        // A render is reading the slots; the next sync loads it.
        if (s == nullptr || engine.getOfflineRender().isActive()
            || ! s->loadSampleFile (load.samplePath, engine.getFormatManager(), {}))
            return false;

        // When the load runs inside a sync, this name lasts only until the sync sets the track's
        // own name at the end of its pass; a track without a name keeps the file's.
        s->setTrackName (juce::File (load.samplePath).getFileNameWithoutExtension());
        return true;
    }

    const auto tryId = [&] (const juce::String& id)
    {
        const bool assigned = engine.getInstruments().assignInstrument (load.slot, id, load.trackName, load.genre, cancel);
        return slotPlaysRequestedInstrument (assigned, id, engine.getInstruments().getTrackInstrumentId (load.slot));
    };

    // The second id is tried when the first fails and also when it ends on a substitute sound.
    // Both attempts get the same cancel flag.
    return tryId (load.instrumentId) || (load.fallbackId.isNotEmpty() && tryId (load.fallbackId));
}

juce::String trackFileFallbackId (hxv::AudioEngine& engine, const juce::ValueTree& track, const juce::String& instrumentId)
{
    const auto path = track.getProperty (IDs::path).toString().trim();
    const auto file = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();

    // Folders are settled first, since existsAsFile() below is false for a directory and would
    // give up on it.
    if (file.isDirectory())
        return "multisample:" + file.getFullPathName(); // a catalogue item's folder of samples

    if (! file.existsAsFile())
        return {};

    // The id's prefix counts as well as the extension, so a font with an unusual file name still
    // loads: id "sf2:old" with path "/a/font.bin" gives "sf2:/a/font.bin". The order matters, as
    // the first match decides.
    const auto lowerId = instrumentId.toLowerCase();
    const auto extension = file.getFileExtension().toLowerCase();

    if (lowerId.startsWith ("sf2:") || extension == ".sf2")
        return "sf2:" + file.getFullPathName();
    if (lowerId.startsWith ("sfz:") || extension == ".sfz")
        return "sfz:" + file.getFullPathName();
    if (extension == ".xpm")
        return "xpm:" + file.getFullPathName();
    if (engine.getFormatManager().findFormatForFileExtension (extension) != nullptr)
        return "sample:" + file.getFullPathName(); // a catalogue item's sample

    return {};
}

TrackSyncReport syncMidiTracksToEngine (Project::ProjectState& project, hxv::AudioEngine& engine,
                                        const juce::String& genre, const TrackFileLoadStarter& startFileLoad)
{
    TrackSyncReport report;
    const auto mixer = project.getMixerNode();

    if (! mixer.isValid())
        return report;

    for (const auto& node : mixer)
    {
        if (! node.hasType (IDs::TRACK) || Project::isAudioTrack (node))
            continue;

        const int index = node.getProperty (IDs::index, 0);
        const int slot = getTrackMidiChannel (project, index);
        const auto name = node.getProperty (IDs::name).toString().trim();

        // A negative slot is passed over without an entry in the report, unlike one that is too
        // high.
        if (slot < 0)
            continue;

        // A channel read from a file must not make the engine add slots without end.
        if (slot > highestTrackSlot)
        {
            report.statusText = "Track " + name + ": MIDI slot out of range";
            report.notLoaded.add (name);
            continue;
        }

        // The new slot's number must be below the count, hence "<=": with 3 slots and slot 5
        // wanted, "Track 4", "Track 5" and "Track 6" are added.
        while (engine.getSlots().getTrackSlotCount() <= slot)
            engine.getSlots().addTrackSlot ("Track " + juce::String (engine.getSlots().getTrackSlotCount() + 1));

        const auto id = Project::trackInstrumentId (node);

        engine.getSlots().ensureTrackSlot (slot, id == "mpc_pads");

        // The engine's fallback sounds go by the slot's name, so it is named before the load.
        if (auto* s = slotFor (engine, slot); s != nullptr && name.isNotEmpty())
            s->setTrackName (name);

        // writeBack decides two things further down: whether the slot's resolved id may replace
        // the stored one, and whether a failure sets the status text. The name of a track that
        // failed goes into notLoaded either way. Branches that hand a load to the starter leave
        // loaded as true, because its outcome is not known during this pass.
        bool writeBack = true;
        bool loaded = true;

        if (id == "mpc_pads")
        {
            loaded = engine.getInstruments().assignInstrument (slot, "mpc_pads", {}, {});
            writeBack = false;
        }
        else if (isGmOrMidiProgramId (id))
        {
            const auto gm = resolveTrackGmProgram (node, id, slot);
            loaded = engine.getInstruments().assignSoundFontProgram (slot, gm.program, gm.bank);
            writeBack = false;
        }
        else if (hxv::isBuiltInSynthPresetId (id))
        {
            // The slot's id is read only after the assignment has set it.
            const bool assigned = engine.getInstruments().assignInstrument (slot, id, name, genre);
            loaded = slotPlaysRequestedInstrument (assigned, id, engine.getInstruments().getTrackInstrumentId (slot));

            // Macros and deep parameters follow the assignment, so they land on the preset just
            // chosen. Only macros stored on the node are sent; the others stay as the assignment
            // left them.
            if (project.getSynthSettings().hasSynthMacroValues (index))
                for (int macro = 0; macro < Project::numSynthMacros; ++macro)
                    if (node.hasProperty (Project::synthMacroIds()[(size_t) macro]))
                        engine.getSlots().setTrackMacro (slot, macro, project.getSynthSettings().getSynthMacro (index, macro, 0.5f));

            if (const auto deep = project.getSynthSettings().getSynthDeepParamsJson (index); deep.isNotEmpty())
                if (auto* s = slotFor (engine, slot))
                    s->setSynthDeepParamsJson (deep);
        }
        else if (hxv::isVst3InstrumentId (id) && engine.getInstruments().getTrackInstrumentId (slot) == id
                 && engine.getInstruments().getTrackHostedInstrument (slot) != nullptr)
        {
            // Already hosting it: a new instance would lose what the user set in the plug-in since.
        }
        else if (hxv::isVst3InstrumentId (id))
        {
            const bool assigned = engine.getInstruments().assignInstrument (slot, id, name, genre);
            loaded = slotPlaysRequestedInstrument (assigned, id, engine.getInstruments().getTrackInstrumentId (slot));

            // The state was saved for this plug-in, so it is sent only when the slot reports
            // exactly this id and not some other sound the engine settled on.
            if (assigned && engine.getInstruments().getTrackInstrumentId (slot) == id)
                if (const auto state = project.getInstruments().getTrackPluginState (index); state.isNotEmpty())
                    engine.getInstruments().setTrackPluginState (slot, state);
        }
        else if (isDefaultSineId (id))
        {
            loaded = engine.getInstruments().assignInstrument (slot, {}, {}, {});
            pushDefaultVoiceSettings (project, engine, index);
            writeBack = false;
        }
        else if (isSampleInstrumentId (id))
        {
            auto file = samplePathFromInstrumentId (id);
            const auto trackPath = node.getProperty (IDs::path).toString().trim();

            // The id's own file comes first; the track's path stands in when that file is gone.
            if (! file.existsAsFile() && juce::File::isAbsolutePath (trackPath))
                file = juce::File (trackPath);

            // From here on the resolved file is what counts: it is compared with the slot's id and
            // passed on as samplePath, while the track keeps its stored id even if the path stood
            // in for it.
            loaded = file.existsAsFile();
            writeBack = false;

            // Already playing it: a sync runs after every edit, and reading it again would restart the sound.
            if (loaded && engine.getInstruments().getTrackInstrumentId (slot) != "sample:" + file.getFullPathName())
            {
                TrackFileLoad load { index, slot, id, {}, name, genre, file.getFullPathName() };

                if (startFileLoad != nullptr)
                    startFileLoad (load);
                else
                    loaded = loadTrackInstrumentFile (engine, load);
            }
        }
        else if (engine.getInstruments().getTrackInstrumentId (slot) == id)
        {
            // Already playing it: a sync runs after every result and edit, and reading a font again costs.
        }
        else
        {
            // Both ids are worked out now, so the load needs nothing more from the project tree
            // when it runs later.
            const TrackFileLoad load { index, slot, id, trackFileFallbackId (engine, node, id), name, genre, {} };

            if (startFileLoad != nullptr)
            {
                // Reading a large file must not hold the window; the starter writes the id back when done.
                startFileLoad (load);
                writeBack = false;
            }
            else
            {
                loaded = loadTrackInstrumentFile (engine, load);
            }
        }

        if (! loaded)
        {
            report.notLoaded.add (name);

            // On failure the stored id stays untouched, so a later sync can try it again. On
            // success a resolved form is stored: "expansion:kit" becomes "sfz:/kit.sfz", the next
            // sync finds that id in the slot and skips the read. The change is made without an
            // undo manager, so it is no undo step.
            if (writeBack)
                report.statusText = "Instrument unavailable: " + id;
        }
        else if (writeBack)
        {
            // An id the engine resolved to another form is stored in that form.
            if (const auto slotId = engine.getInstruments().getTrackInstrumentId (slot); slotId.isNotEmpty() && slotId != id)
                juce::ValueTree (node).setProperty (IDs::instrumentId, slotId, nullptr);
        }

        // Named a second time because loading a sample renames the slot after its file.
        if (auto* s = slotFor (engine, slot); s != nullptr && name.isNotEmpty())
            s->setTrackName (name);

        // Also reached after a failed load, so volume, mute and the rest follow the project
        // whatever the slot is playing.
        ProjectEngineFollower::pushMidiTrackMix (engine, node);
    }

    return report;
}
