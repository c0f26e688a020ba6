/*
 * Sends a request to regenerate a bar range and later restores the song as it was before. Every
 * entry point ends in beginRegeneration, which gathers the inputs, takes an undo snapshot and
 * marks the window as generating. When the result has been applied, noteAppliedResult stores what
 * the next request will compare against and gives the panel a revert record built from that
 * snapshot. A revert, from the live snapshot or from a stored record, runs through
 * revertLastRegeneration, which uses the snapshot up.
 */
#include "main/MainComponent.h"

#include "backend/RequestId.h"
#include "engine/AudioEngine.h"
#include "main/EngineMidiRefresh.h"
#include "main/RenderMetadata.h"
#include "main/generation/BackendPaths.h"
#include "main/mix/MixArea.h"
#include "ui/arrangement/ArrangementView.h"
#include "ui/browser/RecentFilesPanel.h"
#include "ui/mixer/MixerComponent.h"

// Regenerating a bar range of the song, and reverting the last regeneration.

namespace
{
const juce::Colour regeneratingColour { 0xff007acc };
const juce::Colour successColour { 0xff4caf50 };
constexpr float regenerationStartFraction = 0.05f;

// An empty path stays empty instead of being resolved to some file, so a record can still say that
// there was no MIDI or no audio.
juce::String absolutePath (const juce::String& path)
{
    return path.isNotEmpty() ? fileFromBackendPath (path).getFullPathName() : juce::String();
}

// The settings a snapshot and a stored record both carry.
template <typename To, typename From>
void copyRevertSettings (To& to, const From& from)
{
    // A setting added to both types must be added here too, or it is lost on the way into a record
    // or back out of it.
    to.bpm = from.bpm;
    to.genre = from.genre;
    to.key = from.key;
    to.mode = from.mode;
    to.prompt = from.prompt;
    to.midiSequenceMode = from.midiSequenceMode;
}

// Joins two sources: the files and settings from before the regeneration come from the snapshot,
// the repaired bars and tracks from the result. An invalid snapshot gives a record whose present
// flag is false.
Project::RegenerationRevertRecord revertRecordOf (const RegenerationUndoSnapshot& snapshot, const AppliedGeneration& applied)
{
    Project::RegenerationRevertRecord record;
    record.present = snapshot.valid;
    record.midiPath = absolutePath (snapshot.midiPath);
    record.audioPath = absolutePath (snapshot.audioPath);
    copyRevertSettings (record, snapshot);
    record.startBar = applied.repairedStartBar;
    record.endBar = applied.repairedEndBar;
    record.tracks = applied.repairedTracks;
    return record;
}

// The way back from revertRecordOf. The bar range and the tracks are left behind, since a revert
// restores whole files and not a range.
RegenerationUndoSnapshot snapshotOf (const Project::RegenerationRevertRecord& record)
{
    RegenerationUndoSnapshot snapshot;
    snapshot.valid = record.present;
    snapshot.midiPath = record.midiPath;
    snapshot.audioPath = record.audioPath;
    copyRevertSettings (snapshot, record);
    return snapshot;
}

/** The track's place among the project's MIDI tracks, which follow the song file's tracks. */
int midiTrackPlace (const Project::ProjectState& project, int trackIndex)
{
    // Counts the MIDI tracks before the given index. With tracks MIDI, audio, MIDI, index 2 gives
    // place 1, because the audio track is skipped.
    int place = 0;

    for (int i = 0; i < trackIndex; ++i)
        if (! project.isAudioTrackIndex (i))
            ++place;

    return place;
}
} // namespace

// Needs an existing prompt panel, which is used without a check. The callbacks hold a SafePointer,
// which turns null when the window is deleted, so a late call from the panel does nothing.
void MainComponent::wireRegeneration()
{
    juce::Component::SafePointer<MainComponent> safeThis (this);

    promptPanel->onRevertRegeneration = [safeThis]
    {
        if (safeThis != nullptr)
            safeThis->revertLastRegeneration();
    };
    promptPanel->onRevertStoredRegeneration = [safeThis] (const Project::RegenerationRevertRecord& record)
    {
        if (safeThis != nullptr)
            safeThis->revertStoredRegeneration (record);
    };
    promptPanel->onRepairHighlightedSections = [safeThis] (const ProducerFeedbackPayload& payload)
    {
        if (safeThis != nullptr)
            safeThis->runTargetedSectionRepair (payload);
    };
    promptPanel->onPreferenceFeedback = [safeThis] (const ProducerFeedbackPayload& payload)
    {
        if (safeThis != nullptr)
            safeThis->recordManualEditFeedback (payload);
    };
    promptPanel->onRepairRequested = [safeThis] (const juce::String& reportJson)
    {
        if (safeThis != nullptr)
            safeThis->dispatchVerifierRepair (reportJson);
    };
}

void MainComponent::regenerateRequested (int startBar, int endBar, const juce::Array<int>& tracks)
{
    // The arrangement gives lanes; the backend knows tracks by name and, for names two tracks share,
    // by their place among the song's MIDI tracks.
    juce::StringArray names;
    // These places are collected beside the names but are not parallel to them: two lanes both
    // called "Piano" add one name and two places, which is how the request still tells them apart.
    juce::Array<int> songTracks;
    const auto& project = appState.getProjectState();

    if (workspace != nullptr)
        if (auto* arrangement = workspace->getArrangementView())
        {
            const auto laneNames = arrangement->getTrackNames();

            // An index outside the arrangement's lanes, or a lane without a name, is skipped. If
            // none is left, the regeneration still starts, with an empty track list.
            for (const int index : tracks)
                if (juce::isPositiveAndBelow (index, laneNames.size()) && laneNames[index].isNotEmpty())
                {
                    names.addIfNotAlreadyThere (laneNames[index]);
                    songTracks.addIfNotAlreadyThere (midiTrackPlace (project, index));
                }
        }

    beginRegeneration (startBar, endBar, names, {}, {}, false, songTracks);
}

// The plain form, with the repair flag off and no song track places, so tracks are told apart by
// name alone.
void MainComponent::startRegeneration (int startBar, int endBar, const juce::StringArray& trackNames,
                                       const juce::String& critique, const juce::StringArray& sectionNames)
{
    beginRegeneration (startBar, endBar, trackNames, critique, sectionNames, false);
}

// Differs from startRegeneration only in the repair flag, which markRegenerationSent receives with
// the request id and the bars.
void MainComponent::requestTargetedRegeneration (int firstBar, int endBar, const juce::StringArray& trackNames,
                                                 const juce::String& notes, const juce::StringArray& sectionNames)
{
    beginRegeneration (firstBar, endBar, trackNames, notes, sectionNames, true);
}

// Order matters: the checks that can refuse come first, then the inputs are read, the undo
// snapshot is taken and the request is marked as sent, and only after that does it go to the
// bridge. A refusal therefore leaves the armed overrides and the previous snapshot untouched.
void MainComponent::beginRegeneration (int startBar, int endBar, const juce::StringArray& trackNames,
                                       const juce::String& critique, const juce::StringArray& sectionNames,
                                       bool repair, const juce::Array<int>& songTracks)
{
    // One generation at a time: a second request is dropped without a message while the first is
    // running.
    if (appState.isGenerating())
        return;

    if (! generation->ensureBackendConnected ("Regenerate"))
    {
        // The highlighted sections would otherwise stay marked for a request that was never sent.
        clearArrangementSectionHighlight();
        return;
    }

    RegenerationInputs inputs;
    inputs.requestId = makeRequestId();
    // From here on the clamped range is used for the request, the bookkeeping, the status text and
    // the arrangement marks, so that they agree even if the caller's bars were out of range.
    inputs.bars = clampRegenerationBars (startBar, endBar);
    inputs.trackNames = trackNames;
    inputs.songTracks = songTracks;

    auto& prompt = inputs.prompt;
    // Tells the request builder whether the three panel texts were read at all, since they stay at
    // their defaults without a panel.
    prompt.promptPanelPresent = promptPanel != nullptr;

    if (promptPanel != nullptr)
    {
        prompt.editorPrompt = promptPanel->getComposerText();
        prompt.negativePrompt = promptPanel->getNegativePromptText();
        prompt.panelPrompt = promptPanel->getPromptWithNegative();
    }

    // Several candidate prompts travel together, along with the one noted at the last result;
    // buildRegenerationRequest receives them all, and no choice between them is made here.
    prompt.appStatePrompt = appState.getPrompt();
    prompt.promptAtLastResult = promptAtLastResult;
    prompt.lastPrompt = generation->getLastPrompt();
    prompt.critique = critique;

    inputs.genreId = generation->getGenreId();
    inputs.genreIdAtLastResult = genreIdAtLastResult;
    inputs.lastConcreteGenreId = generation->getLastConcreteGenreId();
    inputs.bpm = appState.getBpm();
    inputs.lastKey = lastKey;
    inputs.appStateKey = appState.getKey();
    inputs.lastMode = lastMode;
    inputs.outputDir = generation->getOutputFolder().getFullPathName();
    inputs.lastMidiPath = lastMidiPath;
    inputs.instruments = regenerationInstruments (appState.getProjectState().getMixerNode());

    // Overrides armed for the next regeneration go with this one only.
    inputs.overrides = generation->getNextRegenerateOverrides();

    // The overrides were copied into the inputs just above, so clearing them now does not affect
    // this request. The label is refreshed only when something was armed.
    if (inputs.overrides.getDynamicObject() != nullptr)
    {
        generation->setNextRegenerateOverrides ({});
        refreshArmedOverridesLabel();
    }

    const auto request = buildRegenerationRequest (inputs);
    const auto bars = inputs.bars;

    // Read before the snapshot, which stores this mode so that a revert can return to it.
    regenerationStartedInMidiMode = audioEngine.isMidiSequenceMode();
    // Must be taken while the app state still names the old files and settings, before the result
    // replaces them. Its valid flag is passed on below with the record of the sent request.
    regenerationUndo = takeRegenerationUndoSnapshot (appState.getMidiPath(), lastMidiPath, appState.getAudioPath(),
                                                     appState.getBpm(), generation->getLastConcreteGenreId(), lastKey,
                                                     lastMode, generation->getLastPrompt(),
                                                     regenerationStartedInMidiMode);

    generation->markRegenerationSent (request.requestId, bars.start, bars.end, trackNames, sectionNames, repair,
                                      regenerationUndo.valid);

    const auto status = regenerationStatusText (bars, trackNames, sectionNames);

    if (workspace != nullptr)
        if (auto* arrangement = workspace->getArrangementView())
            arrangement->setRegeneratingBars (bars.start, bars.end, trackNames, true);

    if (auto* bridge = generation->getBridge())
        bridge->sendRegenerate (request);

    // Closes the guard at the top of this function against a further request.
    appState.setGenerating (true);
    appState.sendProgressChanged ({ "Regenerating Section", regenerationStartFraction, status });

    statusText = status;

    if (transportBar != nullptr)
        transportBar->setStatusMessage (status, regeneratingColour);

    if (promptPanel != nullptr)
        promptPanel->setStatus ("Regenerating", status);

    repaint();
}

void MainComponent::clearRegeneratingBars()
{
    if (workspace != nullptr)
        if (auto* arrangement = workspace->getArrangementView())
            arrangement->clearRegeneratingBars();
}

//==============================================================================
void MainComponent::revertLastRegeneration()
{
    // Without a valid snapshot there is nothing to go back to, so a second revert in a row ends
    // here.
    if (! regenerationUndo.valid)
        return;

    // Moves the snapshot out and leaves an empty one, so it is used up before any of the loading
    // below starts.
    const auto snapshot = std::exchange (regenerationUndo, RegenerationUndoSnapshot());
    noteTracksReplaced();
    const bool midiExists = namesExistingFile (snapshot.midiPath);
    const bool audioExists = namesExistingFile (snapshot.audioPath);

    // One surviving file is enough to go on; each is loaded separately further down. The check
    // comes before playback is stopped, so a failed revert does not interrupt it.
    if (! midiExists && ! audioExists)
    {
        setStatusText ("Cannot revert regeneration - previous MIDI/WAV files no longer exist");
        return;
    }

    audioEngine.stop();
    ++contentChangeCounter;
    clearRepairedBars();

    // Holds back the live mix switch while files and tracks are swapped. The earlier value is kept
    // and put back on the last line, so a suppression already in force outlasts this function.
    const bool suppressedBefore = mix->setLiveMixSwitchSuppressed (true);
    holdMidiRefreshAndMarkCleanAfterLoad();

    generation->setLastPromptAndGenre (snapshot.prompt, snapshot.genre);
    lastKey = snapshot.key;
    lastMode = snapshot.mode;
    // If only the audio survived, the path is emptied, so the next regeneration is not given a
    // MIDI file that is gone.
    lastMidiPath = midiExists ? snapshot.midiPath : juce::String();

    if (snapshot.genre.isNotEmpty())
        appState.setGenre (snapshot.genre);

    if (snapshot.key.isNotEmpty())
        appState.setKey (snapshot.key);

    // A tempo of 0 or less means none was stored and the current one stays. Others are limited to
    // 40 to 240, so 300 becomes 240, and the same value goes to the engine side, the app state and
    // the transport bar.
    if (snapshot.bpm > 0)
    {
        const int tempo = juce::jlimit (40, 240, snapshot.bpm);
        setTempoEverywhere (tempo, false);
        appState.setBpm (tempo);
        appState.setBpmClamped (tempo);
        transportBar->setBpm (tempo);
    }

    appState.setGeneratedFiles (snapshot.midiPath, snapshot.audioPath);
    appState.modified = true;

    auto& project = appState.getProjectState();

    if (midiExists)
    {
        const auto midi = fileFromBackendPath (snapshot.midiPath);
        // The old audio and session are cleared before the engine loads the file. The project then
        // imports the same file, so that both hold the same tracks when the instruments are
        // assigned below.
        audioEngine.stop();
        audioEngine.unloadAudioFile();
        // Only for the time of loading; the snapshot's own mode is set near the end through
        // setLiveMixMode.
        audioEngine.setMidiSequenceMode (false);
        audioEngine.resetSession();
        audioEngine.loadMidiFile (midi);
        project.importMidiFile (midi);

        // The tracks get the instruments of the restored genre, as after a generation.
        GenerationResult restored;
        restored.midiPath = snapshot.midiPath;
        restored.genre = snapshot.genre;
        generation->applyResultInstruments (restored);
        generation->syncTracksToEngine();
        {
            // The guard is true only inside this block and returns to its earlier value when the
            // block ends.
            const juce::ScopedValueSetter<bool> applying (applyingResultGuard, true);
            autoAssignTrackInstruments (snapshot.genre);
        }

        if (workspace != nullptr)
        {
            workspace->loadMidiFile (midi);
            workspace->reloadFromProject();
        }

        // If tracks hold takes, the engine plays sequences built from the project instead of those
        // it read from the file.
        if (project.anyTrackHasTakes())
            audioEngine.setMidiFile (project.buildMidiSequences());

        currentMidiFilePath = midi.getFullPathName();

        // The import started the undo history over; the instruments given to its tracks since are
        // part of the loaded song, not steps whose undo would leave the engine playing others.
        project.getUndoManager().clearUndoHistory();
    }

    if (audioExists)
        audioEngine.loadAudioFile (fileFromBackendPath (snapshot.audioPath));

    const juce::String text ("Reverted regeneration - restored previous MIDI & Master WAV");
    setLiveMixMode (snapshot.midiSequenceMode, text, false);
    appState.sendStateChanged();

    if (transportBar != nullptr)
        transportBar->setStatusMessage (text, successColour);

    if (workspace != nullptr)
        if (auto* files = workspace->getFilesPanel())
            files->rescan (true);

    if (mixer != nullptr)
        mixer->rebuildStrips();

    mix->setLiveMixSwitchSuppressed (suppressedBefore);
}

// Overwriting the live snapshot means that a revert of this session's own last regeneration is no
// longer possible afterwards.
void MainComponent::revertStoredRegeneration (const Project::RegenerationRevertRecord& record)
{
    // The card's own files replace whatever snapshot this session holds, and go the live way.
    regenerationUndo = snapshotOf (record);
    revertLastRegeneration();
}

//==============================================================================
void MainComponent::noteAppliedResult (const GenerationResult& result, const AppliedGeneration& applied)
{
    // What the next regeneration compares against: this result's files, prompt and genre.
    if (namesExistingFile (result.midiPath))
    {
        lastMidiPath = fileFromBackendPath (result.midiPath).getFullPathName();

        // The key and mode written with the rendered file are preferred. The key falls back to the
        // one in the result when the metadata has none; the mode comes from the metadata alone.
        RenderMetadata metadata;
        readRenderMetadata (fileFromBackendPath (result.midiPath), metadata);
        lastKey = metadata.key.isNotEmpty() ? metadata.key : result.key;
        lastMode = metadata.mode;
    }

    promptAtLastResult = promptPanel != nullptr ? promptPanel->getComposerText().trim() : juce::String();
    genreIdAtLastResult = generation->getGenreId().trim();

    // "auto" is a request to choose and not a genre, so it never replaces the last real one; an
    // empty genre does not either.
    if (const auto genre = result.genre.trim(); genre.isNotEmpty() && ! genre.equalsIgnoreCase ("auto"))
        lastGenerationGenre = genre;

    // The notes above apply to every result; the notice, the revert record and the bar marks below
    // only to a regeneration.
    if (! applied.regeneration)
        return;

    // Read by the panel when it hears that the generation finished, which reaches it later.
    if (promptPanel != nullptr)
    {
        promptPanel->setRegenerationNotice ("Regeneration Complete", applied.regenerationMessage, applied.offerRevert);
        promptPanel->setRegenerationRevertRecord (revertRecordOf (regenerationUndo, applied));
    }

    if (workspace != nullptr)
    {
        // Old change marks and the in-progress marks go first, then the repaired range is shown,
        // so the arrangement ends up marking this result only.
        workspace->clearArrangementChangeMarks();

        if (auto* arrangement = workspace->getArrangementView())
        {
            arrangement->clearRegeneratingBars();
            arrangement->setRepairedBars (applied.repairedStartBar, applied.repairedEndBar, applied.repairedTracks,
                                          applied.repairedBarsLabel);
        }
    }
}
