/*
 * Takes a finished generation result through to the project tree, the audio engine and the host's
 * views. Results queue up in arrival order while their MIDI is read, in the background or in
 * place, and are applied one at a time from the front of the queue. Applying one fills gaps from
 * its metadata, imports the MIDI, syncs the engine, sets up a new mix or restores the old one,
 * then loads the audio and tells the host. The regeneration facts are shared state: they choose
 * the path and are consumed early in each application.
 */
#include "main/generation/GenerationResultApply.h"

#include "state/AppState.h"

#include "engine/AudioEngine.h"
#include "main/common/BackendPaths.h"
#include "main/common/ProjectMetadata.h"
#include "main/common/ProjectEngineSync.h"
#include "main/generation/SendLevels.h"
#include "main/generation/TrackInstrumentSync.h"
#include "project/Identifiers.h"
#include "project/MidiImport.h"
#include "project/MidiImportJob.h"
#include "project/ProjectTree.h"
#include "project/Track.h"
#include "util/Json.h"

#include <map>

namespace IDs = Project::IDs;

// Turning one generation result into project content, engine state and what the views show.

namespace
{
constexpr int minViewTempo = 40;
constexpr int maxViewTempo = 240;

/** A renderer named by a path shows as its file name; any other text as it is. */
juce::String rendererDisplayName (const juce::String& text)
{
    const auto trimmed = text.trim();
    return trimmed.containsChar ('/') || trimmed.containsChar ('\\') ? baseNameOf (trimmed) : trimmed;
}

juce::String notesUpdatedText (int count)
{
    return juce::String (count) + (count == 1 ? " note updated" : " notes updated");
}

/** What a MIDI track had before a regeneration replaced the content. */
struct TrackSnapshot
{
    float volume = 0.8f;
    float sendA = 0.0f;
    bool mute = false;
    bool solo = false;
    juce::String instrumentId;
    juce::String instrumentPath;
};

using TrackSnapshots = std::map<juce::String, TrackSnapshot>;

// Track names match without regard to case or outer blanks: " Bass " and "bass" share one key.
juce::String snapshotKey (const juce::String& trackName)
{
    return trackName.trim().toLowerCase();
}

TrackSnapshots takeTrackSnapshots (Project::ProjectState& project)
{
    TrackSnapshots snapshots;

    for (const auto& node : project.getMixerNode())
    {
        if (! node.hasType (IDs::TRACK) || Project::isAudioTrack (node))
            continue;

        const Project::Track track (node);
        // Two tracks with the same key share one entry, and the later one in mixer order
        // overwrites the earlier.
        auto& s = snapshots[snapshotKey (track.getName())];
        s.volume = (float) track.getVolume();
        s.sendA = (float) track.getSendLevel (0);
        s.mute = track.isMuted();
        s.solo = track.isSoloed();
        s.instrumentId = track.getInstrumentId();
        s.instrumentPath = node.getProperty (IDs::path).toString();
    }

    return snapshots;
}

bool hasListItems (const juce::var& list)
{
    return list.isArray() && list.size() > 0;
}

/** The result with what it lacks (genre, renderer, stage, instrument lists) taken from the
    project metadata and render report beside its MIDI file; what the result says itself wins. */
GenerationResult withMetadataContext (const GenerationResult& result)
{
    // The metadata is looked up beside the MIDI file, so without that file the result goes on
    // unchanged.
    if (! namesExistingFile (result.midiPath))
        return result;

    GenerationResult context;
    juce::String prompt, genre, key, scale;
    loadGenerationContextFromMetadata (fileFromBackendPath (result.midiPath), prompt, genre, key, scale, &context);

    auto filled = result;

    if (filled.genre.trim().isEmpty())
        filled.genre = context.genre;

    if (filled.rendererPath.trim().isEmpty())
        filled.rendererPath = context.rendererPath;

    if (filled.orchestralStagePresetResolved.trim().isEmpty())
        filled.orchestralStagePresetResolved = context.orchestralStagePresetResolved;

    if (! hasListItems (filled.instrumentsUsed) && hasListItems (context.instrumentsUsed))
        filled.instrumentsUsed = context.instrumentsUsed;

    if (! hasListItems (filled.instrumentPatches) && hasListItems (context.instrumentPatches))
        filled.instrumentPatches = context.instrumentPatches;

    return filled;
}

/** The render report beside the result, when there is one; void otherwise. */
juce::var readRenderReport (const GenerationResult& result)
{
    auto path = result.renderReportPath;

    // The fallback name comes from the MIDI file: "song.mid" leads to "song_render_report.json" in
    // the same folder.
    if (! namesExistingFile (path) && result.midiPath.isNotEmpty())
        path = fileFromBackendPath (result.midiPath).withFileExtension ({}).getFullPathName() + "_render_report.json";

    if (! namesExistingFile (path))
        return {};

    auto report = util::parseJsonFile (fileFromBackendPath (path));
    // JSON that is not an object becomes void, so callers that ask for a property simply get their
    // default.
    return report.getDynamicObject() != nullptr ? report : juce::var();
}
} // namespace

void RegenerationBookkeeping::clear()
{
    inFlight = false;
    isRepair = false;
    repairPending = false;
    repairCard = false;
    // clearQuick keeps the allocated storage, which the two calls below then give back.
    pendingTracks.clearQuick();
    pendingSections.clearQuick();
    pendingTracks.minimiseStorageOverheads();
    pendingSections.minimiseStorageOverheads();
}

GenerationResultApply::GenerationResultApply (AppState& state, hxv::AudioEngine& audioEngine, ProjectEngineSync& sync,
                                              SongRequestFacts& requestFacts,
                                              std::function<void (const juce::String&)> statusSetter, Host& owner)
    : appState (state),
      engine (audioEngine),
      engineSync (sync),
      facts (requestFacts),
      setStatus (std::move (statusSetter)),
      host (owner),
      soundFontWait (audioEngine)
{
}

// The last concrete genre comes first, then the app state's, then the requested id. The answer
// therefore changes once applyNow has stored a genre from the result.
juce::String GenerationResultApply::currentGenre() const
{
    return facts.lastConcreteGenreId.isNotEmpty() ? facts.lastConcreteGenreId
           : appState.getGenre().isNotEmpty()     ? appState.getGenre()
                                                  : facts.genreId;
}

// Works out the repaired range, preferring the result's own bars over the pending ones. Labels
// count bars from 1, while repairedStartBar counts from 0. With no bars in the result, a pending
// start of 4 and a pending end of 8, the label reads "5-8" and the stored range is 4 to 8. Needs
// the pending tracks, so it must run before applyNow clears them.
void GenerationResultApply::reportRegeneration (const GenerationResult& result, AppliedGeneration& applied)
{
    int start = result.regeneratedStartBar;

    if (start < 1)
        start = facts.regeneration.pendingStartBar + 1;

    int end = result.regeneratedEndBar;

    // An end before the start is replaced by the pending end, but never by less than the start, so
    // the range covers at least one bar.
    if (end < start)
        end = juce::jmax (facts.regeneration.pendingEndBar, start);

    const auto& names = result.regeneratedTracks.isEmpty() ? facts.regeneration.pendingTracks : result.regeneratedTracks;
    const auto joined = names.joinIntoString (", ");
    const auto range = juce::String (start) + "-" + juce::String (end);
    const int changed = result.changedNoteCount;

    applied.regeneration = true;
    applied.repairedStartBar = start - 1;
    applied.repairedEndBar = end;
    applied.repairedTracks = names;
    applied.offerRevert = facts.regeneration.repairCard;
    // The revert offer is used up here, so a later regeneration does not inherit it.
    facts.regeneration.repairCard = false;
    applied.repairedBarsLabel = "REPAIRED BARS " + range + (names.isEmpty() ? juce::String() : " [" + joined + "]");
    applied.regenerationMessage = "Regenerated bars " + range + (names.isEmpty() ? " [All Tracks]" : " [" + joined + "]");

    if (changed > 0)
    {
        applied.repairedBarsLabel << ": " << notesUpdatedText (changed);
        applied.regenerationMessage << " (" << notesUpdatedText (changed) << ")";
    }

    applied.regenerationMessage << " cleanly!";
}

// Does nothing when no MIDI was read, and then no refresh hold is taken either. A failed import
// skips the engine's file load but still goes through the project import and the sync steps.
void GenerationResultApply::loadResultMidi (const GenerationResult& result, std::optional<Project::MidiImport>& midi)
{
    if (! midi.has_value())
        return;

    auto& project = appState.getProjectState();

    // The file was read once, for the engine and the project both.
    auto import = std::move (*midi);

    if (! import.failed())
    {
        // When the import carries a ready sequence, the engine takes ownership of it; otherwise
        // the engine loads from the import's MIDI data.
        if (import.fileSequence != nullptr)
            engine.getPlayback().loadMidiFile (std::move (import.fileSequence));
        else
            engine.getPlayback().loadMidiFile (import.midi);
    }

    // The project gets the tracks; its own change notices must not rebuild the engine's MIDI meanwhile.
    midiRefreshHeld = true;
    host.midiRefreshHoldChanged (true);
    project.applyMidiImport (std::move (import));
    Project::releaseReadMidiFile (readFileReleases, import);

    // The engine plays the project's sequences, not the file: a tempo change, its undo and a
    // reopened copy then time every note by the same rule.
    engineSync.playProjectSequences();

    engineSync.applyResultInstruments (result);
}

// Tries the result's audio file. A missing file or a failed load sets a status and leaves
// masteredReferenceLoaded false, which applyNow later reads to choose the header text; an empty
// path does so without a status.
void GenerationResultApply::loadMasteredReference (const GenerationResult& result, bool regenerating,
                                                AppliedGeneration& applied)
{
    if (result.audioPath.isEmpty())
        return;

    if (! namesExistingFile (result.audioPath))
    {
        setStatus ("Backend mastered reference missing; using dry/unmastered MIDI preview/fallback (no live FX/mastering)");
        return;
    }

    if (! engine.getPlayback().loadAudioFile (fileFromBackendPath (result.audioPath)))
    {
        setStatus ("Backend mastered reference load failed; using dry/unmastered MIDI preview/fallback (no live FX/mastering)");
        return;
    }

    applied.masteredReferenceLoaded = true;
    auto text = juce::String (regenerating ? "Regenerated section loaded: " : "Loaded backend mastered reference: ")
                + baseNameOf (result.audioPath);

    // Gathers the renderer and stage for the brackets, as in "song.wav [renderer.exe, stage
    // hall]"; without either, no brackets appear.
    juce::StringArray details;

    if (const auto renderer = rendererDisplayName (result.rendererPath); renderer.isNotEmpty())
        details.add (renderer);

    if (result.orchestralStagePresetResolved.isNotEmpty())
        details.add ("stage " + result.orchestralStagePresetResolved);

    if (! details.isEmpty())
        text << " [" << details.joinIntoString (", ") << "]";

    setStatus (text);
}

void GenerationResultApply::apply (const GenerationResult& received)
{
    // The callback holds its own copy of the result, since it may run after the caller's object is
    // gone.
    soundFontWait.runOnceLoaded ([this, received] { readThenApply (received); });
}

void GenerationResultApply::readThenApply (const GenerationResult& result)
{
    // The entry joins the queue before its file is read, which fixes its place: a short file that
    // arrives later cannot overtake a long one.
    auto& read = reads.emplace_back();
    read.result = result;
    read.midi = std::make_shared<std::optional<Project::MidiImport>>();

    if (namesExistingFile (result.midiPath))
    {
        const auto file = fileFromBackendPath (result.midiPath);

        if (Project::importsInBackground (file))
        {
            read.job = std::make_unique<Project::MidiImportJob>();
            // The raw pointer serves as an identity only: readFinished compares it with the queued
            // jobs to find the entry the import belongs to.
            const auto* job = read.job.get();

            if (read.job->start (file, [this, job] (Project::MidiImport&& import) { readFinished (job, std::move (import)); }))
                return;

            read.job.reset(); // no worker could start: read in place
        }

        read.midi->emplace (Project::readMidiImport (file));
    }

    // Also reached without a MIDI file. The optional is then empty, and the result still goes
    // through with its audio and metadata.
    read.ready = true;
    applyReadSongs();
}

// Stores the import and marks its entry ready, but leaves the applying to a later message. The
// weak reference turns that message into a no-op if this object has been deleted by then.
void GenerationResultApply::readFinished (const Project::MidiImportJob* job, Project::MidiImport&& import)
{
    for (auto& read : reads)
    {
        if (read.job.get() == job)
        {
            read.midi->emplace (std::move (import));
            read.ready = true;
        }
    }

    // The job is still returning from this call, so it goes in a step of its own.
    juce::MessageManager::callAsync ([weak = juce::WeakReference<GenerationResultApply> (this)]
                                     {
                                         if (auto* self = weak.get())
                                             self->applyReadSongs();
                                     });
}

// Applies ready entries from the front and stops at the first that is still being read. If A is
// pending and B is ready, nothing happens; once A is ready, both are applied, A first.
void GenerationResultApply::applyReadSongs()
{
    // Applying a song can lead back here. The inner call returns, and the running loop picks up
    // whatever has become ready.
    if (applyingReadSongs)
        return;

    const juce::ScopedValueSetter<bool> applying (applyingReadSongs, true);

    while (! reads.empty() && reads.front().ready)
    {
        // Both are copied out because pop_front destroys the entry, and the entry leaves the queue
        // before any work that could call back.
        auto midi = reads.front().midi;
        const auto result = reads.front().result;
        reads.pop_front();
        applyNow (result, *midi);
    }
}

GenerationResultApply::~GenerationResultApply() = default;

void GenerationResultApply::applyNow (const GenerationResult& received, std::optional<Project::MidiImport>& midi)
{
    const auto result = withMetadataContext (received);

    auto& project = appState.getProjectState();
    // This and the live mix flag are sampled before anything is loaded, because the steps below
    // can change both and the end of the method needs the earlier values.
    const bool overlayInBackgroundAtStart = host.isProgressOverlayInBackground();
    const bool liveMixBefore = engine.getPlayback().isMidiSequenceMode();

    AppliedGeneration applied;
    applied.shownFile = namesExistingFile (result.audioPath) ? result.audioPath : result.midiPath;

    appState.setGeneratedFiles (result.midiPath, result.audioPath);

    // Any of the three signs brings the regeneration labels. The choice between a new mix and
    // restored track settings further down goes by inFlight alone.
    if (facts.regeneration.inFlight || facts.regeneration.repairPending || result.isRegeneration)
        reportRegeneration (result, applied);

    facts.regeneration.repairPending = false;
    facts.regeneration.pendingTracks.clearQuick();
    facts.regeneration.pendingSections.clearQuick();

    appState.markGenerationCompleted (applied.shownFile);
    appState.sendStatusChanged (applied.shownFile);
    appState.setGenerating (false);

    // Read and then cleared at once, so the rest of the method must use these locals and not the
    // facts.
    const bool regenerating = facts.regeneration.inFlight;
    const bool repairing = regenerating && facts.regeneration.isRepair;
    facts.regeneration.inFlight = false;
    facts.regeneration.isRepair = false;
    // Has to happen before loadResultMidi, which replaces the tracks these settings are read from.
    const auto snapshots = regenerating ? takeTrackSnapshots (project) : TrackSnapshots();

    // Read before the mix is set up: the send reverb and send levels go by the song's own genre.
    // What the result says it is: its render report when there is one, else its own metadata.
    const auto report = readRenderReport (result);

    // The report's prompt wins for new songs and regenerations alike; the requested prompt steps
    // in for a new song only.
    if (const auto prompt = report.getProperty ("prompt", {}).toString(); prompt.isNotEmpty())
        facts.lastPrompt = prompt;
    else if (! regenerating && facts.requestedPrompt.isNotEmpty())
        facts.lastPrompt = facts.requestedPrompt;

    // The project's prompt is that of the song in it, so it is set only once a new song lands.
    if (! regenerating && facts.lastPrompt.isNotEmpty())
        appState.setPrompt (facts.lastPrompt);

    auto reportedGenre = report.getProperty ("genre", {}).toString();
    auto reportedKey = report.getProperty ("key", {}).toString();

    if (reportedGenre.isEmpty())
        reportedGenre = result.genre;

    if (reportedKey.isEmpty())
        reportedKey = result.key;

    // "auto" names no genre, so it leaves the last concrete one in place.
    if (reportedGenre.isNotEmpty() && ! reportedGenre.equalsIgnoreCase ("auto"))
        facts.lastConcreteGenreId = reportedGenre;

    if (reportedKey.isNotEmpty())
        appState.setKey (reportedKey);

    // A new song's tracks are not the old one's: chains kept by position would land on strangers.
    if (! regenerating && namesExistingFile (result.midiPath))
        project.getFxChains().releaseTrackChainsForNewSong();

    loadResultMidi (result, midi);

    // Asked for only now, after the reported genre has been stored, so the sync and the send
    // levels use the genre of this song.
    const auto genre = currentGenre();

    if (const auto problem = engineSync.syncProjectToEngine (genre); problem.isNotEmpty())
        setStatus (problem);

    if (! regenerating)
    {
        const auto lowerGenre = genre.trim().toLowerCase();
        const auto reverb = sendReverbProfileForGenre (lowerGenre);
        // The song's mix goes into the tree only; the engine follows it, as after a reopen.
        project.getMixer().setSendReverbShape (reverb.roomSize, reverb.damping);

        for (auto node : project.getMixerNode())
        {
            if (! node.hasType (IDs::TRACK) || Project::isAudioTrack (node))
                continue;

            const Project::Track track (node);
            const int channel = track.getMidiChannel();
            // A track without a stored program has -1 here and takes the one the player holds for
            // its channel, provided the channel is 0 to 15. Otherwise -1 is passed on to the send
            // level rule.
            int program = node.getProperty (IDs::midiProgram, -1);

            if (program < 0 && juce::isPositiveAndBelow (channel, 16))
                program = engine.getMidiPlayer().getChannelProgram (channel);

            const auto level = juce::jlimit (0.0f, 1.0f, sendLevelForTrack (lowerGenre, track.getName(), program, channel));
            node.setProperty (IDs::sendA, (double) level, nullptr);
        }
    }
    else
    {
        // Puts the earlier mix and instrument back on each track whose name matches a snapshot. A
        // track with a new name keeps what the import gave it.
        for (auto node : project.getMixerNode())
        {
            if (! node.hasType (IDs::TRACK) || Project::isAudioTrack (node))
                continue;

            const auto found = snapshots.find (snapshotKey (Project::Track (node).getName()));

            if (found == snapshots.end())
                continue;

            const auto& s = found->second;
            node.setProperty (IDs::volume, (double) s.volume, nullptr);
            node.setProperty (IDs::sendA, (double) s.sendA, nullptr);
            node.setProperty (IDs::mute, s.mute, nullptr);
            node.setProperty (IDs::solo, s.solo, nullptr);
            node.setProperty (IDs::instrumentId, s.instrumentId, nullptr);
            node.setProperty (IDs::path, s.instrumentPath, nullptr);
        }

        // The restored instruments are only in the tree so far; this brings them into the engine.
        loadTrackInstrumentsIntoEngine (project, engine, genre, engineSync.getTrackFileLoadStarter());

        const auto& repaired = result.regeneratedTracks;
        juce::StringArray unmuted;

        // Runs after the restore, which would otherwise put the mute back. A repaired track that
        // stayed muted would hide the change, so it is unmuted and named in the message. Names are
        // compared without regard to case.
        for (auto node : project.getMixerNode())
        {
            const Project::Track track (node);

            if (node.hasType (IDs::TRACK) && ! track.isAudio() && track.isMuted()
                && repaired.contains (track.getName(), true))
            {
                node.setProperty (IDs::mute, false, nullptr);
                unmuted.add (track.getName());
            }
        }

        if (! unmuted.isEmpty())
        {
            loadTrackInstrumentsIntoEngine (project, engine, genre, engineSync.getTrackFileLoadStarter());
            applied.regenerationMessage << " (unmuted repaired MIDI track: " << unmuted.joinIntoString (", ") << ")";
        }
    }


    const auto& player = engine.getMidiPlayer();
    // The player's tempo counts when it has a sequence with a positive tempo; otherwise the app
    // state's does. The engine gets it unrounded, the views get a whole number within limits:
    // 250.4 plays as 250.4 and shows as 240.
    const double tempo = player.isLoaded() && player.getBpm() > 0.0 ? player.getBpm() : (double) appState.getBpm();
    applied.tempo = juce::jlimit (minViewTempo, maxViewTempo, juce::roundToInt (tempo));
    engine.getPlayback().setBpm (tempo);

    {
        // The import started the undo history over; the genre and tempo the song brings are part of it.
        const AppState::UnrecordedGenerationData songData (appState);

        if (facts.lastConcreteGenreId.isNotEmpty())
            appState.setGenre (facts.lastConcreteGenreId);

        appState.setBpmClamped (applied.tempo);
    }

    loadMasteredReference (result, regenerating, applied);

    // A repair made while the live mix was playing goes back to it, whatever mode the loads above
    // have left. It follows loadMasteredReference, so its status text replaces the one set there.
    const bool repairInLiveMix = repairing && liveMixBefore;

    if (repairInLiveMix)
    {
        engine.getPlayback().setMidiSequenceMode (true);
        project.getMixer().setPreferLiveMix (true);
        setStatus ("Regenerated section loaded in Live Mix mode (click Master WAV to A/B)");
    }

    applied.headerMode = repairInLiveMix                     ? "Live Multi-Track Mix"
                         : applied.masteredReferenceLoaded   ? "Backend mastered reference"
                                                             : "Dry MIDI fallback";

    // The project's preference follows the mode the engine really ended in.
    project.getMixer().setPreferLiveMix (engine.getPlayback().isMidiSequenceMode());
    host.generationResultApplied (result, applied);

    // The summary appears only if the overlay was not in the background at the start and, after
    // the host has handled the result, is neither there nor showing its finished state.
    if (! overlayInBackgroundAtStart
        && ! (host.isProgressOverlayShowingFinished() || host.isProgressOverlayInBackground()))
        host.showGenerationSummaryFor (result);

    // The hold is released by a posted message, so change notices already queued by the import are
    // delivered while it still applies.
    if (midiRefreshHeld)
        juce::MessageManager::callAsync ([weak = juce::WeakReference<GenerationResultApply> (this)]
                                         {
                                             if (auto* self = weak.get())
                                             {
                                                 self->midiRefreshHeld = false;
                                                 self->host.midiRefreshHoldChanged (false);
                                             }
                                         });
}
