/*
 * Sends a bar range of the song to the backend for regeneration and restores the song from before
 * the last one. The public and listener entry points differ only in what they fill in; they meet
 * in beginRegeneration, which checks and asks, and sendRegeneration then gathers the inputs and
 * sends them. Just before sending, the current files and settings go into regenerationUndo. When
 * the result has been applied, noteAppliedResult updates the song facts that the next request
 * reads, and hands the prompt panel a revert record made from that snapshot. A revert uses the
 * snapshot up and rebuilds engine, project and panels from the old files. Bars are counted from
 * zero, with the end bar excluded.
 */
#include "main/generation/RegenerationArea.h"

#include "main/common/ProjectEngineSync.h"
#include "backend/OSCBridge.h"
#include "backend/RequestId.h"
#include "engine/AudioEngine.h"
#include "main/EngineMidiRefresh.h"
#include "main/RenderMetadata.h"
#include "main/common/BackendPaths.h"
#include "main/common/SongFacts.h"
#include "main/generation/GenerationWorkflow.h"
#include "state/SongTimeline.h"
#include "ui/arrangement/ArrangementView.h"
#include "ui/browser/RecentFilesPanel.h"
#include "ui/mixer/MixerComponent.h"
#include "ui/prompt/PromptPanel.h"
#include "ui/prompt/RegenerationCards.h"
#include "ui/transport/TransportComponent.h"
#include "util/ThreadChecks.h"

// Regenerating a bar range of the song, and reverting the last regeneration.

namespace
{
const juce::Colour regeneratingColour { 0xff007acc };
const juce::Colour successColour { 0xff4caf50 };
constexpr float regenerationStartFraction = 0.05f;

// An empty path stays empty, so a stored record can still tell that there was no file.
juce::String absolutePath (const juce::String& path)
{
    return path.isNotEmpty() ? fileFromBackendPath (path).getFullPathName() : juce::String();
}

// The settings a snapshot and a stored record both carry.
template <typename To, typename From>
void copyRevertSettings (To& to, const From& from)
{
    // Used in both directions, snapshot to record and back, so a setting left out here is lost
    // once a revert goes through a stored record. Paths and the valid flag are set by the callers,
    // since the two types treat them differently.
    to.bpm = from.bpm;
    to.genre = from.genre;
    to.key = from.key;
    to.mode = from.mode;
    to.prompt = from.prompt;
    to.midiSequenceMode = from.midiSequenceMode;
}

// The settings and files come from before the regeneration, the bars and tracks from what was
// actually applied. Paths are made absolute here, so snapshotOf can take them over as they are.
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

// The way back from revertRecordOf. The record's bars and tracks are dropped, because a revert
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
    // Audio tracks are left out of the count. With the tracks MIDI, audio, MIDI, the track at
    // index 2 has place 1.
    int place = 0;

    for (int i = 0; i < trackIndex; ++i)
        if (! project.getTracks().isAudioTrackIndex (i))
            ++place;

    return place;
}
} // namespace

RegenerationArea::RegenerationArea (AreaContext& context, GenerationWorkflow& workflow)
    : appState (context.appState),
      audioEngine (context.engine),
      frame (context.frame),
      areas (context.areas),
      engineSync (context.engineSync),
      panels (context.panels),
      announcements (context.announcements),
      timeline (context.timeline),
      generation (workflow)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    panels.workspace->addListener (this);
    // The cards keep these callbacks and the destructor does not take them back. The weak
    // reference turns a click that comes after this area is gone into a no-op.
    juce::WeakReference<RegenerationArea> weakThis (this);

    panels.prompt->getRegenerationCards().onRevertRegeneration = [weakThis]
    {
        if (auto* self = weakThis.get())
            self->revertLastRegeneration();
    };
    panels.prompt->getRegenerationCards().onRevertStoredRegeneration = [weakThis] (const Project::RegenerationRevertRecord& record)
    {
        if (auto* self = weakThis.get())
            self->revertStoredRegeneration (record);
    };
}

// The listener is a plain pointer in the workspace's list, so it has to be removed here; the card
// callbacks need no such step.
RegenerationArea::~RegenerationArea() { panels.workspace->removeListener (this); }

void RegenerationArea::regenerateRequested (int startBar, int endBar, const juce::Array<int>& tracks)
{
    // The arrangement gives lanes; the backend knows tracks by name and, for names two tracks share,
    // by their place among the song's MIDI tracks.
    juce::StringArray names;
    juce::Array<int> songTracks;
    const auto& project = appState.getProjectState();

    if (panels.workspace != nullptr)
        if (auto* arrangement = panels.workspace->getArrangementView())
        {
            const auto laneNames = arrangement->getTrackNames();

            // Indices outside the lane list and lanes without a name are passed over.
            for (const int index : tracks)
                if (juce::isPositiveAndBelow (index, laneNames.size()) && laneNames[index].isNotEmpty())
                {
                    // Both lists drop duplicates separately, so their lengths can differ: two
                    // lanes named "Piano" at places 0 and 2 give one name but two places. Do not
                    // pair the lists by index.
                    names.addIfNotAlreadyThere (laneNames[index]);
                    songTracks.addIfNotAlreadyThere (midiTrackPlace (project, index));
                }
        }

    // No critique and no section names, and not marked as a repair.
    beginRegeneration (startBar, endBar, names, {}, {}, false, songTracks);
}

// Passes no song tracks, so tracks are told apart by name alone.
void RegenerationArea::startRegeneration (int startBar, int endBar, const juce::StringArray& trackNames,
                                          const juce::String& critique, const juce::StringArray& sectionNames)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    beginRegeneration (startBar, endBar, trackNames, critique, sectionNames, false);
}

// Differs from startRegeneration only in the repair flag. That flag goes to markRegenerationSent
// and is not among the inputs from which the request is built.
void RegenerationArea::requestTargetedRegeneration (int firstBar, int endBar, const juce::StringArray& trackNames,
                                                    const juce::String& notes, const juce::StringArray& sectionNames)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    beginRegeneration (firstBar, endBar, trackNames, notes, sectionNames, true);
}

// Everything that can stop a request before the user is asked is checked here. The sending itself
// waits for the answer to the question.
void RegenerationArea::beginRegeneration (int startBar, int endBar, const juce::StringArray& trackNames,
                                          const juce::String& critique, const juce::StringArray& sectionNames,
                                          bool repair, const juce::Array<int>& songTracks)
{
    if (appState.isGenerating())
        return;

    if (! generation.getConnection().ensureBackendConnected ("Regenerate"))
    {
        // The request ends here, so the arrangement's section highlight must not stay behind.
        if (panels.workspace != nullptr)
            panels.workspace->clearArrangementSectionHighlight();

        return;
    }

    // A regeneration replaces the song through an import nothing can undo, as a new song does.
    const auto bars = clampRegenerationBars (startBar, endBar);
    // The question may be answered later, so the callback holds copies of the arguments and a weak
    // reference to this area.
    juce::WeakReference<RegenerationArea> weakThis (this);
    // The question counts bars from one and includes the last: the range [4, 8) reads "bars 5-8".
    // The clamped range serves this text only; the callback passes the original one on and
    // sendRegeneration clamps it again.
    areas.generation->askBeforeReplacingSong ("regenerating bars " + juce::String (bars.start + 1) + "-"
                                                  + juce::String (bars.end),
                                              [weakThis, startBar, endBar, trackNames, critique, sectionNames, repair,
                                               songTracks]
                                              {
                                                  if (auto* self = weakThis.get())
                                                      self->sendRegeneration (startBar, endBar, trackNames, critique,
                                                                              sectionNames, repair, songTracks);
                                              });
}

void RegenerationArea::sendRegeneration (int startBar, int endBar, const juce::StringArray& trackNames,
                                         const juce::String& critique, const juce::StringArray& sectionNames,
                                         bool repair, const juce::Array<int>& songTracks)
{
    // The question may have stood open while another request started or the link went.
    if (appState.isGenerating() || ! generation.getConnection().ensureBackendConnected ("Regenerate"))
        return;

    RegenerationInputs inputs;
    inputs.requestId = makeRequestId();
    inputs.bars = clampRegenerationBars (startBar, endBar);
    inputs.trackNames = trackNames;
    inputs.songTracks = songTracks;

    auto& prompt = inputs.prompt;
    // Lets the prompt rules tell an empty composer from a panel that is not there.
    prompt.promptPanelPresent = panels.prompt != nullptr;

    if (panels.prompt != nullptr)
    {
        prompt.editorPrompt = panels.prompt->getComposerText();
        prompt.negativePrompt = panels.prompt->getExclude().getText();
        prompt.panelPrompt = panels.prompt->getPromptWithNegative();
    }

    // The facts describe the last applied result, as noteAppliedResult or a revert left them. They
    // go into the inputs beside the current prompt and genre, so that the two can be compared.
    const auto song = areas.generation->getSongFacts();
    prompt.appStatePrompt = appState.getPrompt();
    prompt.promptAtLastResult = song.promptAtLastResult;
    prompt.lastPrompt = generation.getLastPrompt();
    prompt.critique = critique;

    inputs.genreId = generation.getGenreId();
    inputs.genreIdAtLastResult = song.genreIdAtLastResult;
    inputs.lastConcreteGenreId = generation.getLastConcreteGenreId();
    inputs.bpm = appState.getBpm();
    inputs.lastKey = song.key;
    inputs.appStateKey = appState.getKey();
    inputs.lastMode = song.mode;
    inputs.outputDir = generation.getOutputFolder().getFullPathName();
    inputs.lastMidiPath = song.midiPath;
    inputs.instruments = regenerationInstruments (appState.getProjectState().getMixerNode());

    // Overrides armed for the next regeneration go with this one only.
    inputs.overrides = generation.getNextRegenerateOverrides();

    // An object here means that overrides are armed. The inputs already hold their own reference
    // to it, so clearing the workflow's value does not take it from this request.
    if (inputs.overrides.getDynamicObject() != nullptr)
    {
        generation.setNextRegenerateOverrides ({});
        frame.showArmedOverrides();
    }

    const auto request = buildRegenerationRequest (inputs);
    const auto bars = inputs.bars;

    // The mode and the snapshot are read while the old song is still the current one.
    regenerationStartedInMidiMode = audioEngine.getPlayback().isMidiSequenceMode();
    // This replaces the earlier revert point at sending, not when the result arrives. It comes
    // before markRegenerationSent, which is told whether a revert is possible.
    regenerationUndo = takeRegenerationUndoSnapshot (appState.getMidiPath(), song.midiPath, appState.getAudioPath(),
                                                     appState.getBpm(), generation.getLastConcreteGenreId(), song.key,
                                                     song.mode, generation.getLastPrompt(),
                                                     regenerationStartedInMidiMode);

    // The workflow learns the request id before the request leaves, so an answer can be matched to
    // it.
    generation.markRegenerationSent (request.requestId, bars.start, bars.end, trackNames, sectionNames, repair,
                                      regenerationUndo.valid);

    const auto status = regenerationStatusText (bars, trackNames, sectionNames);

    // These marks stay until noteAppliedResult clears them for the applied regeneration.
    if (panels.workspace != nullptr)
        if (auto* arrangement = panels.workspace->getArrangementView())
            arrangement->setRegeneratingBars (bars.start, bars.end, trackNames, true);

    if (auto* bridge = generation.getBridge())
        bridge->sendRegenerate (request);

    // From here on, beginRegeneration and sendRegeneration turn further requests away.
    appState.setGenerating (true);
    appState.sendProgressChanged ({ "Regenerating Section", regenerationStartFraction, status });

    frame.setStatusText (status);

    if (panels.transport != nullptr)
        panels.transport->setStatusMessage (status, regeneratingColour);

    if (panels.prompt != nullptr)
        panels.prompt->setStatus ("Regenerating", status);

    frame.repaintFrame();
}

void RegenerationArea::clearRepairedBars()
{
    if (panels.workspace != nullptr)
        if (auto* arrangement = panels.workspace->getArrangementView())
            arrangement->clearRepairedBars();
}

//==============================================================================
void RegenerationArea::revertLastRegeneration()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (! regenerationUndo.valid)
        return;

    // Taking the snapshot out first makes the revert work once: a second call finds an invalid one
    // and returns. It is used up even when neither file exists any more.
    const auto snapshot = std::exchange (regenerationUndo, RegenerationUndoSnapshot());
    areas.instruments->noteTracksReplaced();
    // One of the two files is enough; the steps below restore whichever is there.
    const bool midiExists = namesExistingFile (snapshot.midiPath);
    const bool audioExists = namesExistingFile (snapshot.audioPath);

    if (! midiExists && ! audioExists)
    {
        frame.setStatusText ("Cannot revert regeneration - previous MIDI/WAV files no longer exist");
        return;
    }

    audioEngine.getPlayback().stop();
    // The marked bars belong to the song that is about to be replaced.
    clearRepairedBars();
    announcements.announceSongReplaced();
    // The earlier value is kept so that the end of this method can put it back. The early returns
    // all lie above this line.
    const bool suppressedBefore = areas.mix->setLiveMixSwitchSuppressed (true);
    // The callback captures the app state and not this area, so it does not depend on the area's
    // lifetime.
    frame.getMidiRefresh().holdUntilMessageDone ([&state = appState]
                                                 {
                                                     state.modified = false;
                                                     state.getProjectState().setDirty (false);
                                                 });

    generation.setLastPromptAndGenre (snapshot.prompt, snapshot.genre);
    // Read, changed and written back as a whole, so the facts not named here keep their values.
    auto song = areas.generation->getSongFacts();
    song.key = snapshot.key;
    song.mode = snapshot.mode;
    // Without the file the path is emptied, so the next regeneration does not refer to a missing
    // MIDI file.
    song.midiPath = midiExists ? snapshot.midiPath : juce::String();
    areas.generation->setSongFacts (song);

    // An empty genre or key, or a tempo of zero, means that the snapshot has none; the app's
    // current value then stays.
    if (snapshot.genre.isNotEmpty())
        appState.setGenre (snapshot.genre);

    if (snapshot.key.isNotEmpty())
        appState.setKey (snapshot.key);

    if (snapshot.bpm > 0)
    {
        // Limited to 40 to 240, so a stored 300 becomes 240. Timeline, app state and transport all
        // get the same limited value.
        const int tempo = juce::jlimit (40, 240, snapshot.bpm);
        timeline.setTempoEverywhere (tempo, false);
        appState.setBpm (tempo);
        appState.setBpmClamped (tempo);
        panels.transport->setBpm (tempo);
    }

    appState.setGeneratedFiles (snapshot.midiPath, snapshot.audioPath);
    appState.modified = true;

    auto& project = appState.getProjectState();

    if (midiExists)
    {
        const auto midi = fileFromBackendPath (snapshot.midiPath);
        // The engine is emptied of the regenerated song's audio and session before the old MIDI is
        // loaded. The project import follows, and it must come before the instruments are given,
        // as those belong to the imported tracks.
        audioEngine.getPlayback().stop();
        audioEngine.getPlayback().unloadAudioFile();
        audioEngine.getPlayback().setMidiSequenceMode (false);
        audioEngine.getPlayback().resetSession();
        audioEngine.getPlayback().loadMidiFile (midi);
        project.importMidiFile (midi);

        // The tracks get the instruments of the restored genre, as after a generation.
        GenerationResult restored;
        // Only the path and the genre are filled in, to reuse the instrument step that takes a
        // generation result.
        restored.midiPath = snapshot.midiPath;
        restored.genre = snapshot.genre;
        engineSync.applyResultInstruments (restored);
        // Comes after the instruments are applied, so the engine receives the tracks with them.
        engineSync.syncTracksToEngine();
        areas.generation->assignResultTrackInstruments (snapshot.genre);

        if (auto* workspace = panels.workspace)
        {
            workspace->loadMidiFile (midi);
            workspace->reloadFromProject();
        }

        // With takes in the project, the engine plays the sequences built from the project instead
        // of the file loaded above.
        if (project.getTakes().anyTrackHasTakes())
            audioEngine.getPlayback().setMidiFile (project.getMidiFiles().buildMidiSequences());

        areas.files->setCurrentMidiFile (midi.getFullPathName());

        // The import started the undo history over; the instruments given to its tracks since are
        // part of the loaded song, not steps whose undo would leave the engine playing others.
        project.getUndoHistory().startOver();
    }

    // Must follow the MIDI branch, which unloads the audio file: loaded earlier, the restored WAV
    // would be dropped again.
    if (audioExists)
        audioEngine.getPlayback().loadAudioFile (fileFromBackendPath (snapshot.audioPath));

    const juce::String text ("Reverted regeneration - restored previous MIDI & Master WAV");
    // Goes back to the playback mode that was active when the regeneration was sent.
    areas.mix->setLiveMixMode (snapshot.midiSequenceMode, text, false);
    appState.sendStateChanged();

    if (panels.transport != nullptr)
        panels.transport->setStatusMessage (text, successColour);

    if (panels.workspace != nullptr)
        if (auto* files = panels.workspace->getFilesPanel())
            files->rescan (true);

    // The import replaced the tracks, so the strips are built anew from the current ones.
    if (panels.mixer != nullptr)
        panels.mixer->rebuildStrips();

    // Restores the earlier value rather than false, so a suppression set by a caller stays in
    // force.
    areas.mix->setLiveMixSwitchSuppressed (suppressedBefore);
}

// A record that is not present gives an invalid snapshot, and the revert then returns without
// touching the song.
void RegenerationArea::revertStoredRegeneration (const Project::RegenerationRevertRecord& record)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // The card's own files replace whatever snapshot this session holds, and go the live way.
    regenerationUndo = snapshotOf (record);
    revertLastRegeneration();
}

//==============================================================================
void RegenerationArea::noteAppliedResult (const GenerationResult& result, const AppliedGeneration& applied)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // What the next regeneration compares against: this result's files, prompt and genre.
    auto song = areas.generation->getSongFacts();

    // When the result has no MIDI file on disk, the path, key and mode of the previous song stay
    // in the facts.
    if (namesExistingFile (result.midiPath))
    {
        song.midiPath = fileFromBackendPath (result.midiPath).getFullPathName();

        RenderMetadata metadata;
        readRenderMetadata (fileFromBackendPath (result.midiPath), metadata);
        // The key stored with the render wins over the one in the result, which serves only when
        // the metadata names none. The mode has no such second source.
        song.key = metadata.key.isNotEmpty() ? metadata.key : result.key;
        song.mode = metadata.mode;
    }

    song.promptAtLastResult = panels.prompt != nullptr ? panels.prompt->getComposerText().trim() : juce::String();
    song.genreIdAtLastResult = generation.getGenreId().trim();

    // "auto" names no actual genre, so the last concrete one is kept.
    if (const auto genre = result.genre.trim(); genre.isNotEmpty() && ! genre.equalsIgnoreCase ("auto"))
        song.lastGenerationGenre = genre;

    areas.generation->setSongFacts (song);

    // The facts above are kept for new songs too; the notice, the revert record and the bar marks
    // are for regenerations only.
    if (! applied.regeneration)
        return;

    // Read by the panel when it hears that the generation finished, which reaches it later.
    if (panels.prompt != nullptr)
    {
        panels.prompt->getRegenerationCards().setRegenerationNotice ("Regeneration Complete", applied.regenerationMessage, applied.offerRevert);
        // regenerationUndo still holds the snapshot taken when this request was sent. The record
        // is a copy, so the card can be reverted after a later regeneration has replaced the
        // snapshot.
        panels.prompt->getRegenerationCards().setRegenerationRevertRecord (revertRecordOf (regenerationUndo, applied));
    }

    if (panels.workspace != nullptr)
    {
        // Old marks go first, so that only the bars of this result are shown as repaired.
        panels.workspace->clearArrangementChangeMarks();

        if (auto* arrangement = panels.workspace->getArrangementView())
        {
            arrangement->clearRegeneratingBars();
            arrangement->setRepairedBars (applied.repairedStartBar, applied.repairedEndBar, applied.repairedTracks,
                                          applied.repairedBarsLabel);
        }
    }
}
