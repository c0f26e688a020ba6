/*
 * Brings the engine, the project and the views back into step after a project is opened or reset,
 * and when the tempo changes. Opening and resetting follow the same path: plug-in windows close,
 * the engine's session is emptied, the tempo is set, tracks are synced to the engine, and the
 * views are refreshed from the result. The changed marks are cleared near the end, because the
 * steps before them can write to the project. Tempo changes go through applyTempo, which treats
 * rendered audio and MIDI differently and hands the MIDI case to setTempoEverywhere.
 */
#include "main/MainComponent.h"

#include "engine/AudioEngine.h"
#include "main/EngineMidiRefresh.h"
#include "main/common/ArrangementSections.h"
#include "main/common/BackendPaths.h"
#include "main/common/ProjectMetadata.h"
#include "project/Identifiers.h"
#include "ui/arrangement/ArrangementView.h"
#include "ui/mixer/MixerComponent.h"

// Opening and resetting a project, and the two tempo operations every tempo change goes through.

namespace
{
namespace IDs = Project::IDs;

constexpr int minTempo = 40, maxTempo = 240;

int clampTempo (int bpm) { return juce::jlimit (minTempo, maxTempo, bpm); }

/** The engine's tempo when it is usable, else 120. */
double engineTempoOr120 (const hxv::AudioEngine& engine)
{
    const auto bpm = engine.getBpm();
    return std::isfinite (bpm) && bpm > 0.0 ? bpm : 120.0;
}

/** A stored generation tempo of 20 or less, above 320 or unreadable is rewritten on load. */
bool storedTempoNeedsRewrite (const juce::ValueTree& generation)
{
    // Without a stored tempo there is nothing to keep, so the load writes one.
    if (! generation.hasProperty (IDs::bpm))
        return true;

    const auto stored = generation.getProperty (IDs::bpm);

    if (! (stored.isInt() || stored.isInt64() || stored.isDouble() || stored.isString()))
        return true;

    // Text without a number converts to 0 and is caught by the lower limit. The range is wider
    // than the one used for playing: a stored 300 passes and stays in the project, although the
    // engine is given at most 240.
    const auto bpm = (double) stored;
    return ! std::isfinite (bpm) || bpm <= 20.0 || bpm > 320.0;
}
} // namespace

//==============================================================================
void MainComponent::setTempoEverywhere (double bpm, bool writeToProject)
{
    // The engine and the project get the tempo with its fraction, the views a whole number: 127.6
    // is played as 127.6 and shown as 128. A request for 300 becomes 240, and NaN, zero or a
    // negative value becomes 120.
    const double tempo = std::isfinite (bpm) && bpm > 0.0 ? juce::jlimit ((double) minTempo, (double) maxTempo, bpm) : 120.0;
    const int shown = clampTempo (juce::roundToInt (tempo));

    audioEngine.setBpm (tempo);

    if (writeToProject)
        appState.getProjectState().setGenerationBpm (tempo);

    if (workspace != nullptr)
        workspace->setBpm (shown);

    if (timeline != nullptr)
    {
        timeline->setBpm (juce::jmin (shown, 300));
        timeline->repaint();
    }
}

void MainComponent::applyTempo (int bpm) { applyTempo (bpm, false); }

// Pass true for fromUndoableEdit when the edit or its undo has already put the project's tempo
// right. The project's tempo is then not written here, which would otherwise add a change beside
// the edit.
void MainComponent::applyTempo (int bpm, bool fromUndoableEdit)
{
    const int tempo = clampTempo (bpm);

    // A loaded audio file or audio clips on the tracks are enough to take this path, even when
    // there are MIDI notes as well.
    if (audioEngine.isAudioFileLoaded() || audioEngine.getAudioTrackEngine().hasClips())
    {
        // Rendered audio keeps the tempo it was made at; only its playback rate follows.
        const double material = engineTempoOr120 (audioEngine);
        const int shown = clampTempo (juce::roundToInt (material));
        // With material made at 120 and a request for 140, playback runs at 140 while the views
        // show 120. The material's tempo is read before this call.
        audioEngine.setPlaybackTempo (tempo);

        // The project records the tempo of the material, not the one asked for.
        if (! fromUndoableEdit)
            appState.getProjectState().setGenerationBpm (material);

        if (workspace != nullptr)
            workspace->setBpm (shown);

        if (timeline != nullptr)
        {
            timeline->setBpm (juce::jmin (shown, 300));
            timeline->repaint();
        }

        return;
    }

    // The MIDI really changes tempo; positions stay where they are in beats.
    const double current = engineTempoOr120 (audioEngine);
    // The engine gives positions in seconds, so they are turned into beats with the old tempo
    // before it changes. A loop start at 8 s and 120 BPM is beat 16; at 160 BPM a beat lasts 0.375
    // s, and the start moves to 6 s.
    const double beatsPerSecond = current / 60.0;
    const bool loopValid = audioEngine.hasValidLoopRegion();
    const double loopStartBeat = audioEngine.getLoopStart() * beatsPerSecond;
    const double loopEndBeat = audioEngine.getLoopEnd() * beatsPerSecond;
    const double playheadBeat = juce::jmax (audioEngine.getCurrentPosition(), 0.0) * beatsPerSecond;

    const auto generation = appState.getProjectState().getTree().getChildWithName (IDs::GENERATION);
    // A stored tempo within 0.01 of the new one counts as the same, which spares the project a
    // needless write.
    const bool alreadyStored = generation.hasProperty (IDs::bpm)
                               && std::abs ((double) generation.getProperty (IDs::bpm) - tempo) < 0.01;
    // An undoable edit (or its undo) left the project's tempo as it should be, also when absent.
    setTempoEverywhere (tempo, ! alreadyStored && ! fromUndoableEdit);

    auto& project = appState.getProjectState();
    const auto notes = project.getTree().getChildWithName (IDs::NOTES);

    // A loaded sequence is refreshed even when the project has no notes left, so the engine
    // doesn't go on with the old ones.
    if (audioEngine.isMidiSequenceLoaded() || notes.getNumChildren() > 0)
        audioEngine.updateMidiFileLive (project.buildMidiSequences());

    const double secondsPerBeat = 60.0 / tempo;

    // Validity was read before the tempo change. An empty or reversed region isn't set again.
    if (loopValid && loopStartBeat < loopEndBeat)
        audioEngine.setLoopRegion (loopStartBeat * secondsPerBeat, loopEndBeat * secondsPerBeat);

    // A playhead at the start is at beat 0 in any tempo and needs no move.
    if (playheadBeat > 0.0)
        audioEngine.setPosition (playheadBeat * secondsPerBeat, false);
}

//==============================================================================
void MainComponent::projectLoaded (const juce::File& file) { onProjectLoaded (file); }

void MainComponent::onProjectLoaded (const juce::File& file)
{
    ++projectEpoch;
    // Editors go before the session is reset below, so no window is left showing an instrument the
    // engine may drop.
    closePluginEditorWindows();

    // The earlier value is put back at the end, so a load inside another operation doesn't clear
    // the flag for its caller.
    const bool wasApplying = applyingProject;
    applyingProject = true;
    projectLoadInProgress = true;
    midiRefresh->setHeld (true);

    // The tree notices the load causes must not leave the project marked as changed.
    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<MainComponent> (this)]
                                     {
                                         if (safeThis == nullptr)
                                             return;

                                         safeThis->projectLoadInProgress = false;
                                         // The hold isn't simply lifted: the generation side may
                                         // still need the refresh held, and its answer decides.
                                         safeThis->midiRefresh->setHeld (safeThis->generation->isMidiRefreshHeld());
                                         safeThis->appState.modified = false;
                                         safeThis->appState.getProjectState().setDirty (false);
                                     });

    audioEngine.resetSession();
    audioEngine.getAudioTrackEngine().clearTracks();

    auto& project = appState.getProjectState();
    const int tempo = clampTempo (appState.getBpm());
    const auto generationNode = project.getTree().getChildWithName (IDs::GENERATION);
    // A usable stored tempo is left untouched, fraction included; only a missing or unusable one
    // is overwritten.
    setTempoEverywhere (tempo, storedTempoNeedsRewrite (generationNode));

    const auto sequences = project.buildMidiSequences();
    audioEngine.stop();
    audioEngine.unloadAudioFile();
    audioEngine.setMidiFile (sequences);

    if (fxChainPanel != nullptr)
        fxChainPanel->reloadChainsFromProject();

    syncProjectTracksToEngine();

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

    // Last resort: when neither path leads to a file, an audio file that belongs to the MIDI file
    // is looked for.
    if (! master.existsAsFile() && midi.existsAsFile())
        master = findCompanionAudioFile (midi);

    // Set before readProjectSections runs below, which passes this path on. A missing MIDI file
    // leaves it empty, so the previous project's path doesn't linger.
    currentMidiFilePath = midi.existsAsFile() ? midi.getFullPathName() : juce::String();

    if (master.existsAsFile())
        audioEngine.loadAudioFile (master);

    // Comes after the audio file is loaded, so the project's stored preference has the last word
    // on what is heard.
    audioEngine.setMidiSequenceMode (project.getPreferLiveMix());

    if (transportBar != nullptr)
    {
        transportBar->setBpm (tempo);
        transportBar->updateTempoDisplay();
        transportBar->updatePositionDisplay();
    }

    if (workspace != nullptr)
    {
        workspace->setBpm (tempo);
        workspace->reloadFromProject();
        workspace->clearArrangementChangeMarks();
    }

    if (timeline != nullptr)
    {
        timeline->setBpm (juce::jmin (tempo, 300));
        timeline->repaint();
    }

    restoreDurationPresetFromProject();
    syncGenreToPromptPanel();

    arrangementSections = readProjectSections (nullptr);

    if (workspace != nullptr)
        workspace->setArrangementHighlightedSections (arrangementSections);

    updateMasterReferenceState (false);
    refreshTakeLanes ({}, true);
    updateWorkspaceModes();

    // Cleared before the state change is sent, so listeners see an unmodified project. The queued
    // callback clears the marks again for notices that arrive later.
    appState.modified = false;
    project.setDirty (false);
    appState.sendStateChanged();

    // A name that still holds backslashes, as a Windows path does on other systems, is cut to the
    // part after the last one. Without a backslash the whole name stays.
    statusText = "Opened project: " + file.getFileName().fromLastOccurrenceOf ("\\", false, false);
    repaint();
    applyingProject = wasApplying;
}

void MainComponent::projectCleared() { onProjectReset(); }

void MainComponent::onProjectReset()
{
    ++projectEpoch;
    closePluginEditorWindows();

    audioEngine.stop();
    audioEngine.unloadAudioFile();
    audioEngine.stop();
    audioEngine.clearMidiSequence();
    audioEngine.resetSession();
    audioEngine.getAudioTrackEngine().clearTracks();
    currentMidiFilePath.clear();

    const int tempo = clampTempo (appState.getBpm());
    // Unlike a load, a reset writes the tempo without looking at what is stored.
    setTempoEverywhere (tempo, true);

    if (transportBar != nullptr)
    {
        transportBar->setBpm (tempo);
        transportBar->updateTempoDisplay();
        transportBar->updatePositionDisplay();
    }

    if (fxChainPanel != nullptr)
        fxChainPanel->reloadChainsFromProject();

    syncProjectTracksToEngine();

    // Takes the first of the two tracks that lies within 0 to 15, else 0: an active track of -1
    // and a deck track of 3 give 3. Only that track's pads are reset.
    const int firstActive = audioEngine.getActivePadTrack();
    const int secondActive = audioEngine.getPadDeckTrack();
    const int pads = juce::isPositiveAndBelow (firstActive, 16)    ? firstActive
                     : juce::isPositiveAndBelow (secondActive, 16) ? secondActive
                                                                    : 0;
    audioEngine.getPadSampler (pads).resetAllPads();

    if (workspace != nullptr)
        workspace->reloadFromProject();

    arrangementSections.clear();

    // The ruler falls back to its own plan for the song length.
    if (workspace != nullptr)
        workspace->setArrangementHighlightedSections (arrangementSections);

    refreshTakeLanes ({}, false);
    updateWorkspaceModes();

    // The reverse of a load: here the project takes its preference from the engine's mode.
    appState.getProjectState().setPreferLiveMix (audioEngine.isMidiSequenceMode());
    updateMasterReferenceState (false);

    // Has to follow the tempo and preference writes above, which would otherwise leave a fresh
    // project marked as changed.
    appState.modified = false;
    appState.getProjectState().setDirty (false);
    repaint();
}

void MainComponent::syncProjectTracksToEngine() { syncTracksToEngine(); }

juce::File MainComponent::fileFromBackendPathOrNone (const juce::String& path)
{
    // A blank path gives an empty file, for which existsAsFile is false, so callers need just that
    // one test.
    return path.trim().isNotEmpty() ? fileFromBackendPath (path.trim()) : juce::File();
}

//==============================================================================
std::vector<ArrangementSection> MainComponent::readProjectSections (const GenerationResult* result) const
{
    ArrangementSections::Sources sources;
    sources.result = result;
    sources.currentMidiPath = currentMidiFilePath;
    sources.loadedAudioSeconds = audioEngine.getLoadedAudioLength();
    sources.engineTotalSeconds = audioEngine.getTotalLength();
    // Without a loaded audio file the rendered tempo is 0; the application's own tempo is passed
    // separately.
    sources.renderedTempo = audioEngine.isAudioFileLoaded() ? audioEngine.getBpm() : 0.0;
    sources.appTempo = appState.getBpm();
    sources.appBars = appState.getBars();
    return ArrangementSections::read (sources);
}
