// What a track plays: a track header's instrument choice, SFZ and SoundFont files from a chooser,
#include "main/common/ProjectEngineSync.h"
// and the background loads of library instruments and samples.
#include "main/instruments/InstrumentsArea.h"

#include "engine/AudioEngine.h"
#include "engine/slots/TrackInstrumentSlot.h"
#include "instruments/BuiltInSynthPresets.h"
#include "instruments/IHostedInstrument.h"
#include "instruments/SfzInstrument.h"
#include "instruments/SoundFontPlayer.h"
#include "main/common/TrackEngineSync.h"
#include "main/instruments/TrackInstrumentLoads.h"
#include "project/DrumKitName.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "project/ProjectTree.h"
#include "state/AppState.h"

#include <optional>

namespace IDs = Project::IDs;

namespace
{
juce::String afterPrefix (const juce::String& id) { return id.fromFirstOccurrenceOf (":", false, false).trim(); }

/** A header has written its choice already; the library and the browsers have not. */
// A load can end after its track's step was undone: the track is then gone, and making it again here
// would be a step of its own that takes Redo away.
void recordChosenInstrument (Project::ProjectState& project, int trackIndex, const juce::String& id,
                             const hxv::InstrumentCatalog& catalogue)
{
    auto track = project.getTracks().getTrack (trackIndex);
    if (! track.isValid())
        return;

    if (track[IDs::instrumentId].toString() != id)
        track.setProperty (IDs::instrumentId, id, nullptr);

    // A catalogue item's file (or folder) is kept on its track: a copy opened where the catalogue is
    // gone still plays it (the sync and the follower fall back to it when the id names nothing).
    if (const auto item = catalogue.findItemCopy (id))
    {
        const auto& type = item->source_type;
        const bool file = type == "sf2" || type == "sfz" || type == "audio" || type == "sample" || type == "xpm"
                          || type == "multisample_folder" || type == "multisample";

        if (const auto path = juce::File (item->path).getFullPathName();
            file && juce::File::isAbsolutePath (item->path) && track[IDs::path].toString() != path)
            track.setProperty (IDs::path, path, nullptr);
    }
}
} // namespace

bool InstrumentsArea::isMasterReferencePlaying() const
{
    return audioEngine.getPlayback().isAudioFileLoaded() && audioEngine.getPlayback().isMidiSequenceLoaded() && ! audioEngine.getPlayback().isMidiSequenceMode();
}

bool InstrumentsArea::isReadableSample (const juce::File& file)
{
    // Only the file's header is read here; the samples are read on the track's load worker.
    return std::unique_ptr<juce::AudioFormatReader> (audioEngine.getFormatManager().createReaderFor (file)) != nullptr;
}

bool InstrumentsArea::isTransportIdle() const
{
    return ! hxv::isRunning (audioEngine.getTransport().getState());
}

void InstrumentsArea::ensureTrackSlots (int slot)
{
    if (slot < 0)
        return;

    // A slot number from a file or a result must not make the engine add slots without end.
    if (slot > highestTrackSlot)
    {
        DBG ("Track slot " << slot << " is out of range; no slots added");
        return;
    }

    while (audioEngine.getSlots().getTrackSlotCount() <= slot)
        audioEngine.getSlots().addTrackSlot ("Track " + juce::String (audioEngine.getSlots().getTrackSlotCount() + 1));
}

void InstrumentsArea::syncTrackInstrumentIdFromSlot (int trackIndex, int slot, const juce::String& requested)
{
    const auto held = audioEngine.getInstruments().getTrackInstrumentId (slot);

    auto track = appState.getProjectState().getTracks().getTrack (trackIndex);

    // What the engine resolved the choice to is known only after the load; it plays already.
    if (track.isValid() && held.isNotEmpty() && held != requested)
    {
        const juce::ScopedValueSetter<bool> writing (instrumentWriteGuard, true);
        track.setProperty (IDs::instrumentId, held, nullptr);
    }
}

void InstrumentsArea::switchToLiveMixAfterInstrumentChange (bool reporting)
{
    if (reporting && isMasterReferencePlaying())
        areas.mix->setLiveMixMode (true, {}, false);
}

void InstrumentsArea::showInstrumentResult (const juce::String& text)
{
    if (isMasterReferencePlaying())
        areas.mix->setLiveMixMode (true, text, false);
    else
        frame.setStatusText (text);
}

void InstrumentsArea::instrumentStepRestored (int trackIndex)
{
    auto& project = appState.getProjectState();
    const auto track = project.getTracks().getTrack (trackIndex);

    if (! track.isValid() || project.getTracks().isAudioTrackIndex (trackIndex))
        return;

    // Loaded as a project's instrument is: nothing is written back as a new choice.
    const juce::ScopedValueSetter<bool> restoring (instrumentWriteGuard, true);
    instrumentFollows.erase (trackIndex);
    followTrackInstrument (trackIndex, false);
    frame.repaintFrame();
}

void InstrumentsArea::trackInstrumentChangeRequested (int trackIndex, const juce::String& instrumentId)
{
    auto& project = appState.getProjectState();
    auto track = project.getTracks().getTrack (trackIndex);

    if (! track.isValid() || project.getTracks().isAudioTrackIndex (trackIndex))
        return;

    const bool reporting = ! areas.generation->isApplyingResult() && ! instrumentWriteGuard;

    if (instrumentId.startsWithIgnoreCase ("mpc_kit:"))
    {
        // Its undo step is made once the kit is in: the track changes only then.
        loadPadKitIntoTrack (trackIndex, instrumentId, reporting);
        return;
    }

    const auto id = instrumentId.trim().isNotEmpty() ? instrumentId.trim() : juce::String ("default_sine");

    // A sample that is not on disk is no choice, nor is a file no reader takes: the track keeps what it plays.
    if (id.startsWithIgnoreCase ("sample:"))
    {
        if (const auto path = afterPrefix (id); ! juce::File::isAbsolutePath (path) || ! juce::File (path).existsAsFile())
            return;

        if (reporting && ! isReadableSample (juce::File (afterPrefix (id))))
        {
            frame.setStatusText ("Failed to load sample");
            return;
        }
    }

    // A user's choice is one undo step, and what its load resolves is folded into it; a result's
    // or an undo's load is none. The tree says the choice first, and the slot loads what it says.
    std::optional<Project::InstrumentChangeStep> step;

    if (reporting)
        step.emplace (project.getInstruments(), trackIndex);

    if (reporting && ! hxv::isVst3InstrumentId (id))
        project.getInstruments().clearTrackPluginState (trackIndex);

    {
        const juce::ScopedValueSetter<bool> writing (instrumentWriteGuard, true);
        recordChosenInstrument (project, trackIndex, id, audioEngine.getInstruments().getInstrumentCatalog());
    }

    instrumentFollows.erase (trackIndex);
    followTrackInstrument (trackIndex, reporting);
}

void InstrumentsArea::trackInstrumentChanged (int trackIndex)
{
    // The area's own writes load where they are made; a result's tracks are loaded once it is in.
    if (instrumentWriteGuard || trackIndex < 0 || areas.generation == nullptr || areas.generation->isApplyingResult())
        return;

    queueInstrumentFollow (trackIndex);
}

void InstrumentsArea::queueInstrumentFollow (int trackIndex)
{
    // An edit writes a track's instrument, path and plug-in state one after the other: the slot
    // loads once the burst is over, when the track says what it plays.
    instrumentFollows.insert (trackIndex);

    if (std::exchange (instrumentFollowPending, true))
        return;

    juce::MessageManager::callAsync ([weak = juce::WeakReference<InstrumentsArea> (this)]
                                     {
                                         if (weak != nullptr)
                                             weak->runInstrumentFollows();
                                     });
}

void InstrumentsArea::runInstrumentFollows()
{
    instrumentFollowPending = false;
    auto& project = appState.getProjectState();

    for (const int trackIndex : std::exchange (instrumentFollows, {}))
    {
        const auto track = project.getTracks().getTrack (trackIndex);

        // A load under way for the track looks at the tree again when it ends.
        if (! track.isValid() || project.getTracks().isAudioTrackIndex (trackIndex)
            || (instrumentLoads != nullptr && instrumentLoads->isBusy (trackIndex)))
            continue;

        const auto id = track.getProperty (IDs::instrumentId).toString().trim();
        const int slot = getTrackMidiChannel (project, trackIndex);

        if (id.startsWithIgnoreCase ("mpc_kit:")
            || (slot >= 0 && slot <= highestTrackSlot && id.isNotEmpty() && audioEngine.getInstruments().getTrackInstrumentId (slot) == id))
            continue;

        const juce::ScopedValueSetter<bool> writing (instrumentWriteGuard, true);
        followTrackInstrument (trackIndex, false);
    }
}

void InstrumentsArea::followTrackInstrument (int trackIndex, bool reporting)
{
    auto& project = appState.getProjectState();
    const auto track = project.getTracks().getTrack (trackIndex);

    if (! track.isValid() || project.getTracks().isAudioTrackIndex (trackIndex))
        return;

    const auto stored = track.getProperty (IDs::instrumentId).toString().trim();
    const auto id = stored.isNotEmpty() ? stored : juce::String ("default_sine");

    if (id.startsWithIgnoreCase ("mpc_kit:"))
        return;

    closeTrackPluginEditor (trackIndex, false);
    const int slot = getTrackMidiChannel (project, trackIndex);
    ensureTrackSlots (slot);
    const auto number = juce::String (trackIndex + 1);

    if (id == "mpc_pads")
    {
        audioEngine.getSlots().ensureTrackSlot (slot, true);
        audioEngine.getInstruments().assignInstrument (slot, "mpc_pads", {}, {});

        if (reporting)
        {
            const auto text = "Set Track " + number + " to Sample Pad Track";

            if (isMasterReferencePlaying())
                areas.mix->setLiveMixMode (true, text, false);
            else
                frame.setStatusText (text);
        }
        return;
    }

    if (id.startsWithIgnoreCase ("gm_program:") || id.startsWithIgnoreCase ("midi:"))
    {
        const auto gm = resolveTrackGmProgram (track, id, slot);
        audioEngine.getInstruments().assignSoundFontProgram (slot, gm.program, gm.bank);

        if (reporting)
        {
            // A drum kit is named as a kit: the program name a drum track carries is a melodic one.
            const auto name = gm.bank == 128 ? Project::generalMidiDrumKitName (gm.program)
                                             : track.getProperty (IDs::midiInstrumentName).toString().trim();
            const auto text = name.isNotEmpty() ? "Restored GM instrument: " + name + " on Track " + number
                                                : "Restored GM instrument on Track " + number;
            if (isMasterReferencePlaying())
                areas.mix->setLiveMixMode (true, text + " (Live Mix)", false);
            else
                frame.setStatusText (text);
        }
        return;
    }

    const auto name = project.getTracks().getOrCreateTrack (trackIndex).getProperty (IDs::name).toString();
    const auto genre = appState.getGenre();

    if (id.startsWithIgnoreCase ("sample:"))
    {
        const juce::String path = afterPrefix (id);

        if (juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile())
        {
            if (reporting)
                frame.setStatusText ("Loading sample...");

            startSampleLoad (trackIndex, slot, id, juce::File (path), reporting);
        }
        return;
    }

    if (hxv::isBuiltInSynthPresetId (id))
    {
        const bool ok = audioEngine.getInstruments().assignInstrument (slot, id, name, genre);
        syncTrackInstrumentIdFromSlot (trackIndex, slot, id);

        if (ok && reporting)
        {
            switchToLiveMixAfterInstrumentChange (true);

            if (isTransportIdle())
                audioEngine.getNoteRouting().playNoteForDuration (slot, 60, 0.72f, 0.3f);

            auto* s = audioEngine.getSlots().getTrackSlot (slot);
            const auto shown = s != nullptr && s->getDisplayName().isNotEmpty() ? s->getDisplayName() : id;
            // A studio preset (the physical drum kits among them) is no analog one.
            const juce::String family (id.startsWithIgnoreCase ("studio:") ? "Orvane Studio" : "Orvane Analog");
            frame.setStatusText ("Loaded " + family + ": " + shown + " on Track " + number + " (Live Mix)");
        }
        return;
    }

    if (hxv::isVst3InstrumentId (id))
    {
        const bool ok = audioEngine.getInstruments().assignInstrument (slot, id, name, genre);
        const bool loaded = ok && audioEngine.getInstruments().getTrackInstrumentId (slot) == id;
        syncTrackInstrumentIdFromSlot (trackIndex, slot, id);

        if (loaded && reporting)
        {
            project.getInstruments().clearTrackPluginState (trackIndex);
            switchToLiveMixAfterInstrumentChange (true);

            if (isTransportIdle())
                audioEngine.getNoteRouting().playNoteForDuration (slot, 60, 0.72f, 0.3f);

            auto* hosted = audioEngine.getInstruments().getTrackHostedInstrument (slot);
            const auto shown = hosted != nullptr && hosted->getName().isNotEmpty() ? hosted->getName() : id;
            frame.setStatusText ("Loaded VST3: " + shown + " on Track " + number + " (Live Mix)");
        }
        else if (loaded)
        {
            if (const auto state = project.getInstruments().getTrackPluginState (trackIndex); state.isNotEmpty())
                audioEngine.getInstruments().setTrackPluginState (slot, state);
        }
        else if (reporting)
        {
            frame.setStatusText ("Failed to load VST3 plugin: " + id);
        }

        frame.repaintFrame();
        return;
    }

    // A file a chooser's read holds already is swapped in, not read again.
    if (const auto prepared = preparedFiles.find (trackIndex); prepared != preparedFiles.end() && prepared->second.id == id)
    {
        auto file = std::move (prepared->second);
        preparedFiles.erase (prepared);

        if (file.sfz != nullptr && *file.sfz != nullptr
            && audioEngine.getInstruments().installTrackSfzInstrument (slot, std::move (*file.sfz), afterPrefix (id), id))
            return;

        if (file.soundFont != nullptr && *file.soundFont != nullptr
            && audioEngine.getInstruments().installTrackSoundFont (slot, std::move (*file.soundFont), afterPrefix (id), id))
            return;
    }

    if (id != "default_sine" && id.isNotEmpty())
    {
        if (reporting)
            frame.setStatusText ("Loading instrument...");

        startLibraryInstrumentLoad (trackIndex, slot, id, name, genre, reporting);
        return;
    }

    audioEngine.getInstruments().assignInstrument (slot, {}, {}, {});
    pushDefaultVoiceSettings (project, audioEngine, trackIndex);
    switchToLiveMixAfterInstrumentChange (reporting);
}

void InstrumentsArea::loadPadKitIntoTrack (int trackIndex, const juce::String& instrumentId, bool reporting)
{
    const auto path = afterPrefix (instrumentId);
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);
    const int slot = getTrackMidiChannel (appState.getProjectState(), trackIndex);

    if (slot < 0 || slot > highestTrackSlot)
        return;

    closeTrackPluginEditor (trackIndex, false);
    ensureTrackSlots (slot);
    audioEngine.getSlots().ensureTrackSlot (slot, true);

    const int token = projectLoadToken.load();

    // A kit's samples are decoded on the worker into a sampler of their own; the pads keep playing
    // the old kit until they are swapped in here, and a kit the tracks moved on from never is.
    readPadKit (
        trackIndex, file,
        [weakThis = juce::WeakReference<InstrumentsArea> (this), token, trackIndex, file, reporting] (
            const hxv::MpcPadSampler::LoadResult& result, const hxv::MpcPadSampler&)
        {
            if (weakThis == nullptr || weakThis->projectLoadToken.load() != token)
                return;

            auto& self = *weakThis;

            if (! result.success)
            {
                self.frame.showStatusMessage ("Failed to load Sample Kit: " + (result.error.isNotEmpty() ? result.error : file.getFileName()),
                                              true);
                return;
            }

            auto& project = self.appState.getProjectState();
            auto track = project.getTracks().getTrack (trackIndex);

            if (! track.isValid())
                return;

            // The read only proves the kit: the follower reads the kit the track now names into its sampler.
            const auto kitName = file.getFileNameWithoutExtension();
            {
                // A user's kit is one undo step, as any instrument choice is.
                std::optional<Project::InstrumentChangeStep> step;

                if (reporting)
                    step.emplace (project.getInstruments(), trackIndex);

                track.setProperty (IDs::instrumentId, "mpc_pads", nullptr);
                track.setProperty (IDs::mpcKitName, kitName, nullptr);
                track.setProperty (IDs::mpcKitPath, file.getFullPathName(), nullptr);
            }
            self.frame.showStatusMessage ("Loaded Sample Kit: " + kitName, false);
        });
}

bool InstrumentsArea::loadStillWanted (int trackIndex, const juce::String& id)
{
    const auto track = appState.getProjectState().getTracks().getTrack (trackIndex);

    if (! track.isValid())
        return false;

    // The track moved on while it was read: what it names now loads once this read is out of the way.
    if (id.isNotEmpty() && track.getProperty (IDs::instrumentId).toString().trim() != id)
    {
        takeAutoAssignReplaced (trackIndex);
        queueInstrumentFollow (trackIndex);
        return false;
    }

    return true;
}

juce::String InstrumentsArea::takeAutoAssignReplaced (int trackIndex)
{
    const auto held = autoAssignReplaced.find (trackIndex);

    if (held == autoAssignReplaced.end())
        return {};

    auto replaced = held->second;
    autoAssignReplaced.erase (held);
    return replaced;
}

//==============================================================================
void InstrumentsArea::startLibraryInstrumentLoad (int trackIndex, int slot, const juce::String& id,
                                                const juce::String& name, const juce::String& genre, bool reporting)
{
    const int token = projectLoadToken.load();
    auto* engine = &audioEngine;
    // An id that names nothing (its catalogue is gone) falls back to the track's file, as a reopen does.
    const TrackFileLoad load{
        trackIndex,
        slot,
        id,
        trackFileFallbackId (audioEngine, appState.getProjectState().getTracks().getTrack (trackIndex), id),
        name,
        genre,
        {}
    };

    instrumentLoads->start (
        trackIndex,
        [engine, load, token, &tokenSource = projectLoadToken, cancel = instrumentLoads->getCancelFlag()]
        {
            // The engine keeps a track sounding with a fallback of its own; that is no load.
            return tokenSource.load() == token && loadTrackInstrumentFile (*engine, load, cancel.get());
        },
        [weakThis = juce::WeakReference<InstrumentsArea> (this), token, trackIndex, slot, id, reporting] (bool ok)
        {
            if (weakThis == nullptr || weakThis->projectLoadToken.load() != token)
                return;

            if (! weakThis->loadStillWanted (trackIndex, id))
                return;

            auto& self = *weakThis;
            const auto replaced = self.takeAutoAssignReplaced (trackIndex);

            if (! ok && replaced.isNotEmpty())
            {
                // An automatic choice that did not load leaves the track with what it had.
                const juce::ScopedValueSetter<bool> writing (self.instrumentWriteGuard, true);
                recordChosenInstrument (self.appState.getProjectState(), trackIndex, replaced,
                                        self.audioEngine.getInstruments().getInstrumentCatalog());
                self.followTrackInstrument (trackIndex, false);
            }
            else
            {
                // A failed choice leaves the slot sounding as it did, and the track names that.
                self.syncTrackInstrumentIdFromSlot (trackIndex, slot, id);
            }

            if (reporting)
            {
                if (ok)
                {
                    weakThis->showInstrumentResult ("Loaded " + weakThis->shownInstrumentName (id) + " on "
                                                    + weakThis->trackLabel (trackIndex) + " (Live Mix)");

                    if (weakThis->isTransportIdle())
                        weakThis->audioEngine.getNoteRouting().playNoteForDuration (slot, 60, 0.7f, 0.28f);
                }
                else
                {
                    weakThis->frame.setStatusText ("Failed to load instrument");
                }
            }

            weakThis->frame.repaintFrame();
        });
}

void InstrumentsArea::startSampleLoad (int trackIndex, int slot, const juce::String& id, const juce::File& file,
                                       bool reporting)
{
    const int token = projectLoadToken.load();
    auto* engine = &audioEngine;
    const auto path = file.getFullPathName();
    const auto name = file.getFileNameWithoutExtension();

    instrumentLoads->start (
        trackIndex,
        [engine, slot, path, name, token, &tokenSource = projectLoadToken]
        {
            if (tokenSource.load() != token)
                return false;

            auto* s = engine->getSlots().getTrackSlot (slot);

            if (s == nullptr || ! s->loadSampleFile (path, engine->getFormatManager(), {}))
                return false;

            s->setTrackName (name);
            return true;
        },
        [weakThis = juce::WeakReference<InstrumentsArea> (this), token, trackIndex, slot, id, name, reporting] (bool ok)
        {
            if (weakThis == nullptr || weakThis->projectLoadToken.load() != token)
                return;

            if (! weakThis->loadStillWanted (trackIndex, id) || ! reporting)
                return;

            // A sample that did not load is said so, and nothing switches to the live mix.
            if (! ok)
            {
                weakThis->frame.setStatusText ("Failed to load sample");
                return;
            }

            // A library card names the sample as the library shows it.
            if (const auto picked = weakThis->samplePickNames.find (trackIndex); picked != weakThis->samplePickNames.end())
            {
                const auto shown = picked->second;
                weakThis->samplePickNames.erase (picked);
                weakThis->showInstrumentResult ("Loaded " + shown + " on " + weakThis->trackLabel (trackIndex) + " (Live Mix)");
            }
            else
            {
                weakThis->showInstrumentResult ("Loaded " + name + " on Track " + juce::String (trackIndex + 1)
                                                + " (Live Mix)");
            }

            if (weakThis->isTransportIdle())
                weakThis->audioEngine.getNoteRouting().playNoteForDuration (slot, 60, 0.7f, 0.28f);
        });
}

void InstrumentsArea::startTrackFileLoad (const TrackFileLoad& load)
{
    // A sync runs after every edit: a load of the same file already under way is not started again,
    // and a user's own choice being read for the track is left to finish (it records itself).
    if (const auto running = syncFileLoads.find (load.trackIndex);
        (running != syncFileLoads.end() && running->second == load.instrumentId)
        || (running == syncFileLoads.end() && instrumentLoads->isBusy (load.trackIndex)))
        return;

    syncFileLoads[load.trackIndex] = load.instrumentId;
    auto* engine = &audioEngine;
    auto reason = std::make_shared<juce::String>();

    instrumentLoads->start (
        load.trackIndex,
        [engine, load, reason, cancel = instrumentLoads->getCancelFlag()]
        {
            const bool loaded = loadTrackInstrumentFile (*engine, load, cancel.get());

            if (auto* s = engine->getSlots().getTrackSlot (load.slot); ! loaded && s != nullptr)
                *reason = s->getRequestedLoadError().isNotEmpty() ? s->getRequestedLoadError() : s->getLastLoadError();

            return loaded;
        },
        [weakThis = juce::WeakReference<InstrumentsArea> (this), load, reason] (bool ok)
        {
            if (weakThis == nullptr)
                return;

            auto& self = *weakThis;

            if (const auto running = self.syncFileLoads.find (load.trackIndex);
                running != self.syncFileLoads.end() && running->second == load.instrumentId)
                self.syncFileLoads.erase (running);

            auto track = self.appState.getProjectState().getTracks().getTrack (load.trackIndex);

            // The track has moved on while the file was read: the sync gives it what it names now.
            if (! track.isValid() || track.getProperty (IDs::instrumentId).toString().trim() != load.instrumentId)
            {
                self.engineSync.syncTracksToEngine();
                return;
            }

            if (! ok)
            {
                self.frame.setStatusText ("Instrument unavailable: " + load.instrumentId
                                          + (reason->isNotEmpty() ? " (" + *reason + ")" : juce::String()));
                self.frame.repaintFrame();
                return;
            }

            // An id the engine resolved to another form is stored in that form; a sample's stays as the track has it.
            if (const auto held = self.audioEngine.getInstruments().getTrackInstrumentId (load.slot);
                load.samplePath.isEmpty() && held.isNotEmpty() && held != load.instrumentId)
            {
                const juce::ScopedValueSetter<bool> writing (self.instrumentWriteGuard, true);
                track.setProperty (IDs::instrumentId, held, nullptr);
            }

            if (auto* s = self.audioEngine.getSlots().getTrackSlot (load.slot); s != nullptr && load.trackName.isNotEmpty())
                s->setTrackName (load.trackName);

            self.frame.repaintFrame();
        });
}

//==============================================================================
void InstrumentsArea::openInstrumentFileChooser (int trackIndex, bool soundFont)
{
    auto& project = appState.getProjectState();

    if (!project.getTracks().getTrack (trackIndex).isValid()
        || project.getTracks().isAudioTrackIndex (trackIndex))
        return;

    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    auto chooser = std::make_shared<juce::FileChooser> (soundFont ? "Load SoundFont (SF2)" : "Load SFZ Instrument",
                                                        documents.isDirectory() ? documents : juce::File(),
                                                        soundFont ? "*.sf2" : "*.sfz");
    const int token = projectLoadToken.load();

    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [weakThis = juce::WeakReference<InstrumentsArea> (this), chooser, trackIndex,
                           soundFont, token] (const juce::FileChooser& fc)
                          {
                              if (weakThis == nullptr || weakThis->projectLoadToken.load() != token)
                                  return;

                              if (soundFont)
                                  weakThis->sf2FileChosen (trackIndex, fc.getResult());
                              else
                                  weakThis->sfzFileChosen (trackIndex, fc.getResult());
                          });
}

void InstrumentsArea::sfzFileChosen (int trackIndex, const juce::File& file) { instrumentFileChosen (trackIndex, file, false); }

void InstrumentsArea::sf2FileChosen (int trackIndex, const juce::File& file) { instrumentFileChosen (trackIndex, file, true); }

void InstrumentsArea::instrumentFileChosen (int trackIndex, const juce::File& file, bool soundFont)
{
    auto& project = appState.getProjectState();

    if (file.getFullPathName().isEmpty() || !file.existsAsFile()
        || !project.getTracks().getTrack (trackIndex).isValid()
        || project.getTracks().isAudioTrackIndex (trackIndex))
        return;

    const int slot = getTrackMidiChannel (project, trackIndex);

    if (slot < 0 || slot > highestTrackSlot)
        return;

    frame.setStatusText (soundFont ? "Loading SF2..." : "Loading SFZ...");

    const auto path = file.getFullPathName();
    const auto id = (soundFont ? "sf2:" : "sfz:") + path;
    const int token = projectLoadToken.load();
    auto* engine = &audioEngine;
    // The file is read on the worker into a copy in no slot: one that fails leaves the slot and the
    // track as they were, and the follow of the track swaps a good one in.
    PreparedFile prepared { id, std::make_shared<std::unique_ptr<hxv::SfzInstrument>>(),
                            std::make_shared<std::unique_ptr<hxv::SoundFontPlayer>>() };
    // Why it failed, written by the worker and read only after its completion is posted.
    auto reason = std::make_shared<juce::String>();

    instrumentLoads->start (
        trackIndex,
        [engine, path, soundFont, prepared, reason, token, &tokenSource = projectLoadToken,
         cancel = instrumentLoads->getCancelFlag()]
        {
            if (tokenSource.load() != token)
                return false;

            if (soundFont)
            {
                *prepared.soundFont = engine->getInstruments().readSoundFontCopy (path, *reason, cancel.get());
                return *prepared.soundFont != nullptr;
            }

            *prepared.sfz = std::make_unique<hxv::SfzInstrument>();
            auto& parsed = **prepared.sfz;
            // A file the slot would refuse (no region) is no choice either: its step is never made.
            const bool loaded = parsed.loadFromFile (path, cancel.get()) && parsed.regionCount() >= 1;

            if (! loaded)
                *reason = parsed.getLastError().isNotEmpty() ? parsed.getLastError() : "The SFZ file has no region: " + path;

            return loaded;
        },
        [weakThis = juce::WeakReference<InstrumentsArea> (this), token, trackIndex, path, id, soundFont, prepared,
         reason] (bool ok)
        {
            if (weakThis == nullptr || weakThis->projectLoadToken.load() != token)
                return;

            // The copy waits for the track to name it; the follow of the track swaps it in.
            if (ok)
                weakThis->preparedFiles[trackIndex] = prepared;

            weakThis->instrumentFileLoaded (trackIndex, path, id, soundFont, ok, *reason);
        });
}

void InstrumentsArea::instrumentFileLoaded (int trackIndex, const juce::String& path, const juce::String& id,
                                          bool soundFont, bool ok, const juce::String& reason)
{
    if (! ok)
    {
        const juce::String failed (soundFont ? "Failed to load SF2" : "Failed to load SFZ");
        frame.setStatusText (reason.isNotEmpty() ? failed + ": " + reason : failed);
        frame.repaintFrame();
        return;
    }

    auto& project = appState.getProjectState();
    const juce::File file (path);

    if (! project.getTracks().getTrack (trackIndex).isValid())
        return;

    {
        const Project::InstrumentChangeStep step (project.getInstruments(), trackIndex);
        const juce::ScopedValueSetter<bool> writing (instrumentWriteGuard, true);
        project.getInstruments().clearTrackPluginState (trackIndex);
        auto track = project.getTracks().getTrack (trackIndex);
        track.setProperty (IDs::instrumentId, id, nullptr);
        track.setProperty (IDs::path, path, nullptr);
        project.getInstruments().changeInstrument (trackIndex, file.getFileNameWithoutExtension(), path);

        // The copy the worker read is swapped in now.
        instrumentFollows.erase (trackIndex);
        if (const int slot = getTrackMidiChannel (project, trackIndex); audioEngine.getInstruments().getTrackInstrumentId (slot) != id)
            followTrackInstrument (trackIndex, false);
    }

    preparedFiles.erase (trackIndex);

    if (const int slot = getTrackMidiChannel (project, trackIndex); audioEngine.getInstruments().getTrackInstrumentId (slot) != id)
    {
        auto* s = audioEngine.getSlots().getTrackSlot (slot);
        const auto why = s != nullptr ? s->getLastLoadError() : juce::String();
        const juce::String failed (soundFont ? "Failed to load SF2" : "Failed to load SFZ");
        frame.setStatusText (why.isNotEmpty() ? failed + ": " + why : failed);
        frame.repaintFrame();
        return;
    }

    showInstrumentResult ("Loaded " + file.getFileName() + " on " + trackLabel (trackIndex) + " (Live Mix)");
    frame.repaintFrame();
}
