/*
 * Carries the engine, panels and timeline over to the project that the app state already holds,
 * and gathers what the song sections are read from. A load and a reset start alike: a pending read
 * is dropped, projectEpoch goes up, and playback and audio tracks are emptied before the tracks
 * are synced again. The load then settles the MIDI path, the mastered audio and the bar count, and
 * reads the sections after them because they depend on all three. The duration choice lives in the
 * GENERATION node, written before a save and read back during a load.
 */
#include "main/files/FilesArea.h"

#include "main/common/ProjectEngineSync.h"
#include "backend/GenerationResult.h"
#include "engine/AudioEngine.h"
#include "main/EngineMidiRefresh.h"
#include "main/common/ArrangementSections.h"
#include "main/common/BackendPaths.h"
#include "main/common/ProjectMetadata.h"
#include "main/common/SongFacts.h"
#include "project/Identifiers.h"
#include "state/AppState.h"
#include "state/ProjectOpenJob.h"
#include "state/SongTimeline.h"
#include "ui/mixer/FXChainPanel.h"
#include "ui/prompt/PromptPanel.h"
#include "ui/transport/TransportComponent.h"
#include "ui/workspace/VisualizationPanel.h"

// Opening and resetting a project: the engine, the panels and the views follow it, and the
// generation length it keeps.

namespace
{
namespace IDs = Project::IDs;

// Load and reset both pass the tempo through here, so the panels get 40 to 240: 300 becomes 240
// and 20 becomes 40.
int clampTempo (int bpm) { return juce::jlimit (40, 240, bpm); }

/** A stored generation tempo of 20 or less, above 320 or unreadable is rewritten on load. */
bool storedTempoNeedsRewrite (const juce::ValueTree& generation)
{
    // An invalid node has no properties, so a project without a GENERATION child also ends here.
    if (! generation.hasProperty (IDs::bpm))
        return true;

    const auto stored = generation.getProperty (IDs::bpm);

    // Other kinds of value, such as a bool or an array, are refused before the cast below could
    // turn them into a number.
    if (! (stored.isInt() || stored.isInt64() || stored.isDouble() || stored.isString()))
        return true;

    // Text without a leading number converts to 0 and so falls under the lower limit. NaN fails
    // every comparison, hence the separate finite test. A stored 320 is kept, while 20 is
    // rewritten.
    const auto bpm = (double) stored;
    return ! std::isfinite (bpm) || bpm <= 20.0 || bpm > 320.0;
}

// A blank path gives the empty File, for which existsAsFile() is false, so callers need no check
// of their own for a missing path.
juce::File fileFromBackendPathOrNone (const juce::String& path)
{
    return path.trim().isNotEmpty() ? fileFromBackendPath (path.trim()) : juce::File();
}
} // namespace

//==============================================================================
//==============================================================================
void FilesArea::dropPendingProjectRead()
{
    // A project still being read would land over the one that replaced it.
    if (projectOpenJob == nullptr || ! projectOpenJob->isRunning())
        return;

    projectOpenJob->cancel();

    if (panels.transport != nullptr)
        panels.transport->setStatusMessage ({}, juce::Colours::transparentBlack);
}

// Expects the app state to hold the loaded project already; the file serves only to resolve a
// relative audio path and to name the project in the status line.
void FilesArea::onProjectLoaded (const juce::File& file)
{
    dropPendingProjectRead();
    // A value of the counter kept from before this load or a reset no longer matches afterwards.
    ++projectEpoch;
    areas.instruments->closePluginEditorWindows();

    // The earlier value is put back at the end rather than false, so a load running inside another
    // one leaves the outer flag set.
    const bool wasApplying = applyingProject;
    applyingProject = true;
    projectLoadInProgress = true;
    frame.getMidiRefresh().setHeld (true);

    // The tree notices the load causes must not leave the project marked as changed.
    juce::MessageManager::callAsync ([weakThis = juce::WeakReference<FilesArea> (this)]
                                     {
                                         // This runs from the message loop after the load has
                                         // returned, by which time the area may have been deleted.
                                         auto* self = weakThis.get();

                                         if (self == nullptr)
                                             return;

                                         self->projectLoadInProgress = false;
                                         // The hold goes back to what the generation area wants,
                                         // not simply off, so a hold of its own outlasts the load.
                                         self->frame.getMidiRefresh().setHeld (self->areas.generation->isMidiRefreshHeld());
                                         self->appState.modified = false;
                                         self->appState.getProjectState().setDirty (false);
                                     });

    audioEngine.getPlayback().resetSession();
    audioEngine.getAudioTrackEngine().clearTracks();

    auto& project = appState.getProjectState();
    const int tempo = clampTempo (appState.getBpm());
    const auto generationNode = project.getTree().getChildWithName (IDs::GENERATION);
    // The clamped tempo and the rewrite flag are separate: a stored 300 is within the accepted
    // range and raises no rewrite, although 240 is the most the clamp lets through.
    timeline.setTempoEverywhere (tempo, storedTempoNeedsRewrite (generationNode));

    const auto sequences = project.getMidiFiles().buildMidiSequences();
    audioEngine.getPlayback().stop();
    audioEngine.getPlayback().unloadAudioFile();
    audioEngine.getPlayback().setMidiFile (sequences);

    if (panels.fxChain != nullptr)
        panels.fxChain->reloadChainsFromProject();

    engineSync.syncTracksToEngine();

    // The mastered file: the state's, else the one the project names (beside the project when relative).
    juce::File master = fileFromBackendPathOrNone (appState.getAudioPath());

    if (! master.existsAsFile())
    {
        const auto stored = generationNode.getProperty (IDs::audioPath).toString().trim();

        if (stored.isNotEmpty())
            master = juce::File::isAbsolutePath (stored) ? juce::File (stored)
                                                         : file.getParentDirectory().getChildFile (stored);
    }

    const auto midi = fileFromBackendPathOrNone (appState.getMidiPath());

    // Last resort when neither path led to a file: audio that belongs to the MIDI file. The search
    // may find nothing, so existence is tested again before loading.
    if (! master.existsAsFile() && midi.existsAsFile())
        master = findCompanionAudioFile (midi);

    // Set before the sections are read, since readProjectSections passes this path on. A MIDI file
    // that is gone leaves it empty rather than pointing at nothing.
    currentMidiFilePath = midi.existsAsFile() ? midi.getFullPathName() : juce::String();

    if (master.existsAsFile())
        audioEngine.getPlayback().loadAudioFile (master);

    // The counterpart of prepareProjectForSave, which stores the playback's current mode as this
    // preference.
    audioEngine.getPlayback().setMidiSequenceMode (project.getMixer().getPreferLiveMix());

    if (auto* transport = panels.transport)
    {
        transport->setBpm (tempo);
        transport->updateTempoDisplay();
        transport->updatePositionDisplay();
    }

    if (auto* workspace = panels.workspace)
    {
        workspace->setBpm (tempo);
        workspace->reloadFromProject();
        workspace->clearArrangementChangeMarks();
    }

    timeline.setBpm (juce::jmin (tempo, 300));

    // Has to come before the sections are read, because it may change the bar count that
    // readProjectSections takes from the app state.
    restoreDurationPresetFromProject();
    areas.generation->syncGenreToPromptPanel();

    timeline.setSongSections (readProjectSections (nullptr));

    areas.mix->updateMasterReferenceState (false);
    areas.takes->refreshTakeLanes ({}, true);
    frame.updateWorkspaceModes();

    // Cleared before the broadcast so that listeners see an unchanged project; the queued callback
    // clears both flags once more afterwards.
    appState.modified = false;
    project.setDirty (false);
    appState.sendStateChanged();

    // Where the backslash is not a path separator, getFileName() can return a whole Windows path,
    // and this keeps its last part. A name without a backslash passes unchanged.
    frame.setStatusText ("Opened project: " + file.getFileName().fromLastOccurrenceOf ("\\", false, false));
    applyingProject = wasApplying;
}

// Unlike a load, this has no file to look up: the MIDI path is emptied, no audio is loaded and the
// tempo rewrite is always requested.
void FilesArea::onProjectReset()
{
    dropPendingProjectRead();
    fontWait.drop();
    ++projectEpoch;
    areas.instruments->closePluginEditorWindows();

    audioEngine.getPlayback().stop();
    audioEngine.getPlayback().unloadAudioFile();
    audioEngine.getPlayback().stop();
    audioEngine.getPlayback().clearMidiSequence();
    audioEngine.getPlayback().resetSession();
    audioEngine.getAudioTrackEngine().clearTracks();
    currentMidiFilePath.clear();

    const int tempo = clampTempo (appState.getBpm());
    timeline.setTempoEverywhere (tempo, true);

    if (auto* transport = panels.transport)
    {
        transport->setBpm (tempo);
        transport->updateTempoDisplay();
        transport->updatePositionDisplay();
    }

    if (panels.fxChain != nullptr)
        panels.fxChain->reloadChainsFromProject();

    engineSync.syncTracksToEngine();

    const int firstActive = audioEngine.getPads().getActivePadTrack();
    const int secondActive = audioEngine.getPads().getPadDeckTrack();
    // The first index within 0 to 15 wins: -1 and 9 give 9, and two indexes out of range give 0,
    // so getPadSampler always receives a valid one.
    const int pads = juce::isPositiveAndBelow (firstActive, 16)    ? firstActive
                     : juce::isPositiveAndBelow (secondActive, 16) ? secondActive
                                                                    : 0;
    audioEngine.getPads().getPadSampler (pads).resetAllPads();

    if (panels.workspace != nullptr)
        panels.workspace->reloadFromProject();

    // The ruler falls back to its own plan for the song length.
    timeline.setSongSections ({});

    areas.takes->refreshTakeLanes ({}, false);
    frame.updateWorkspaceModes();

    // The reverse of a load: here the project takes over the mode the playback is in. It is
    // written before the dirty flag is cleared, so it does not count as an edit.
    appState.getProjectState().getMixer().setPreferLiveMix (audioEngine.getPlayback().isMidiSequenceMode());
    areas.mix->updateMasterReferenceState (false);

    appState.modified = false;
    appState.getProjectState().setDirty (false);
    frame.repaintFrame();
}

//==============================================================================
std::vector<ArrangementSection> FilesArea::readProjectSections (const GenerationResult* result) const
{
    // The result may be null, as on a load. Otherwise it is a borrowed pointer, and
    // showOpenedSongSections passes a local, so it must not be kept beyond this call.
    ArrangementSections::Sources sources;
    sources.result = result;
    sources.currentMidiPath = currentMidiFilePath;
    sources.loadedAudioSeconds = audioEngine.getPlayback().getLoadedAudioLength();
    sources.engineTotalSeconds = audioEngine.getPlayback().getTotalLength();
    // The engine tempo describes a rendering only while an audio file is loaded; 0 stands for no
    // rendering.
    sources.renderedTempo = audioEngine.getPlayback().isAudioFileLoaded() ? audioEngine.getTransport().getBpm() : 0.0;
    sources.appTempo = appState.getBpm();
    sources.appBars = appState.getBars();
    return ArrangementSections::read (sources);
}

void FilesArea::showResultSections (const GenerationResult& result)
{
    timeline.setSongSections (readProjectSections (&result));
}

void FilesArea::showOpenedSongSections()
{
    // The opened file is the song now: its report, or a form over its length, replaces the
    // sections of whatever was open before.
    currentMidiFilePath = areas.generation->getSongFacts().midiPath;
    // Only the MIDI path is filled in; the other fields keep their defaults, as no generation
    // produced this song.
    GenerationResult opened;
    opened.midiPath = currentMidiFilePath;
    timeline.setSongSections (readProjectSections (&opened));
}

//==============================================================================
void FilesArea::storeDurationPresetInProject()
{
    // Without a prompt panel there is no choice to read, so whatever the node held before stays,
    // the bar count included.
    if (panels.prompt == nullptr)
        return;

    auto root = appState.getProjectState().getTree();
    auto generationNode = root.getChildWithName (IDs::GENERATION);

    // A ValueTree is a shared handle, so once the new node is appended, the properties set below
    // land in the project itself. The null undo manager keeps them out of the undo history.
    if (! generationNode.isValid())
    {
        generationNode = juce::ValueTree (IDs::GENERATION);
        root.appendChild (generationNode, nullptr);
    }

    generationNode.setProperty (IDs::durationPreset,
                                panels.prompt->getDurationControls().getPresetId(),
                                nullptr);
    generationNode.setProperty (IDs::bars, appState.getBars(), nullptr);
    generationNode.setProperty (IDs::durationSeconds, panels.prompt->getOptions().getDurationSeconds(), nullptr);
}

// A stored preset takes precedence over the bar count, which is consulted only when the preset
// property is absent.
void FilesArea::restoreDurationPresetFromProject()
{
    const auto generationNode = appState.getProjectState().getTree().getChildWithName (IDs::GENERATION);

    if (panels.prompt == nullptr || ! generationNode.isValid())
        return;

    if (generationNode.hasProperty (IDs::durationPreset))
    {
        // A preset of 0 or less selects nothing, yet still ends the restore without looking at the
        // bars.
        if (const int preset = generationNode.getProperty (IDs::durationPreset); preset > 0)
            panels.prompt->getOptions().selectDurationPreset (preset);

        return;
    }

    if (! generationNode.hasProperty (IDs::bars))
        return;

    const auto stored = generationNode.getProperty (IDs::bars);
    // Text counts only if it is made of digits, dots and signs: "16" reads as 16, while "16 bars"
    // falls back to 8.
    const bool readable = stored.isInt() || stored.isInt64() || stored.isDouble()
                          || (stored.isString() && stored.toString().trim().containsOnly ("0123456789.-+")
                              && stored.toString().trim().isNotEmpty());
    const auto value = readable ? (double) stored : 8.0;
    // The clamp works on the double, before the cast, so a huge value cannot overflow the int:
    // 1000 gives 256, 2 gives 4 and 12.7 gives 12. Infinity and NaN give 8.
    const int bars = std::isfinite (value) ? (int) juce::jlimit (4.0, 256.0, value) : 8;
    appState.setBars (bars);

    // These four counts double as preset ids. Any other, such as 12, sets the bars and leaves the
    // selected preset alone.
    if (bars == 8 || bars == 16 || bars == 32 || bars == 64)
        panels.prompt->getOptions().selectDurationPreset (bars);
}
