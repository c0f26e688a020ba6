/*
 * Runs one neural stem job at a time, from a request to an audio clip in the project.
 * startNeuralStemGeneration cleans the request, renderStemBed writes a bed WAV unless the mode is
 * "prompt_only", launchNeuralStemJob calls the backend from a worker thread, and
 * finishNeuralStemJob places the result back on the message thread. neuralStemJobRunning is the
 * gate: it is cleared in finishNeuralStemJob alone, so while the area lives each step has to lead
 * there. The worker gets its data as copies in a job struct and learns from a shared flag whether
 * the area still exists.
 */
#include "main/stems/StemsArea.h"

#include "main/common/ProjectEngineSync.h"
#include "backend/JsonFields.h"
#include "engine/AudioEngine.h"
#include "engine/tracks/TrackRoles.h"
#include "main/EngineMidiRefresh.h"
#include "main/MasterReferenceSwitch.h"
#include "main/stems/NeuralStemJob.h"
#include "main/stems/NeuralStemRequest.h"
#include "project/Identifiers.h"
#include "project/ProjectTree.h"
#include "state/AppState.h"
#include "ui/arrangement/ArrangementView.h"
#include "ui/transport/TransportComponent.h"
#include "util/ThreadChecks.h"

// Neural stems: the job from the workspace's request to the stem on its own audio track.

namespace
{
namespace IDs = Project::IDs;

constexpr juce::uint32 progressColour = 0xFF2196F3;
constexpr juce::uint32 warningColour = 0xFFFFC107;
constexpr juce::uint32 successColour = 0xFF4CAF50;
constexpr juce::uint32 stemClipColour = 0xFF2EC4B6;
// Six minutes, for the one blocking generate call on the worker.
constexpr int generateTimeoutMs = 360000;
// A bed whose peak is under this is dropped, and the stem is then made without conditioning.
constexpr double bedLevelFloor = 0.001;
// One hour: 60 * 60 * 1000 = 3,600,000 ms.
constexpr double staleBedAgeMs = 60.0 * 60.0 * 1000.0;
} // namespace

/** What a stem job's worker owns: copies only, so it never reads the area. */
struct StemsArea::NeuralStemJob
{
    juce::WeakReference<StemsArea> owner;    // message thread only
    std::shared_ptr<std::atomic<bool>> alive;    // what the worker reads
    juce::String endpoint, jobId, requestText, role, statusText;
    int bar = 1;
    double tempo = 120.0;
    juce::File bedFile;
    bool muteMatching = false;
    // The sign of targetTrack alone decides between the two outcomes: -1 adds a new track, 0 or
    // more replaces a clip on that track.
    int targetTrack = -1, targetClip = -1;

    // Filled by the worker.
    JsonRpcResponse response;
    // If this is still not readable when the stem is placed, the file is measured again on the
    // message thread.
    StemAudioLevel level;
};

namespace
{
/** Posts an in-progress status from any thread; marking the job running is for the worker's own
    first messages, its re-posted job text only restores the line. */
void postNeuralStemStatus (juce::WeakReference<StemsArea> owner, const juce::String& text, bool marksRunning)
{
    // The weak reference is looked up when the message runs, not when it is posted, because the
    // area may go in between.
    juce::MessageManager::callAsync ([owner, text, marksRunning]
                                     {
                                         if (auto* area = owner.get())
                                             area->showNeuralStemProgress (text, marksRunning);
                                     });
}

juce::String audioPathOf (const JsonRpcResponse& response)
{
    // An empty string stands for each kind of failure: a failed call, a result that is no object,
    // a result whose own "ok" is not true, or a blank path. Callers therefore need to test the
    // path only.
    if (! response.ok || response.result.getDynamicObject() == nullptr)
        return {};

    if (! jsonfields::boolean (response.result, "ok"))
        return {};

    return jsonfields::text (response.result, "audio_path").trim();
}
} // namespace

//==============================================================================
void StemsArea::setNeuralStemStatus (const juce::String& text, juce::Colour colour, bool alsoPromptPanel)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Kept even without a transport panel, so getNeuralStemStatus still has the latest text.
    neuralStemStatus = text;

    if (context.panels.transport != nullptr)
        context.panels.transport->setStatusMessage (text, colour);

    if (alsoPromptPanel && context.panels.prompt != nullptr)
        context.panels.prompt->setStatus ("Neural Stems", text);

    context.frame.repaintFrame();
}

void StemsArea::markNeuralStemJobRunning()
{
    // Several stages call this for the same job, so the start time is taken only on the change
    // from idle to running.
    if (! neuralStemJobRunning)
        neuralStemStartMs = juce::Time::getMillisecondCounterHiRes();

    neuralStemJobRunning = true;
}

void StemsArea::showNeuralStemProgress (const juce::String& text, bool marksRunning)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // The flag would stick if such a message ran after finishNeuralStemJob had cleared it. The
    // worker posts its finish message last, behind its own status messages, and that order has to
    // stay.
    if (marksRunning)
        markNeuralStemJobRunning();

    setNeuralStemStatus (text, juce::Colour (progressColour), false);
}

void StemsArea::startNeuralStemGeneration (const VisualizationPanel::NeuralStemUiRequest& request)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // A second request is dropped, not queued. The flag is set before the delayed bed render
    // begins, so two quick requests cannot both get through.
    if (neuralStemJobRunning)
    {
        context.frame.setStatusText ("Neural stem generation already in progress...");
        setNeuralStemStatus (context.frame.getStatusText(), juce::Colour (warningColour), false);
        return;
    }

    markNeuralStemJobRunning();
    context.frame.repaintFrame();

    auto job = request;
    // Works on a copy with its ranges enforced, since the dialog, the chat and other callers share
    // this entry: bar 0 becomes 1, 40 bars become 32 and a blank role becomes "lead".
    job.startBar = juce::jmax (1, request.startBar);
    job.bars = juce::jlimit (1, 32, request.bars);
    job.role = request.role.trim().isNotEmpty() ? request.role.trim() : juce::String ("lead");
    const auto mode = normaliseConditioningMode (request.conditioningMode);
    job.conditioningMode = mode;

    // Eight characters of a random UUID tie together the RPC call and the bed file, which is named
    // after the job with "_bed.wav" added.
    const auto jobId = "stem_" + juce::Uuid().toString().substring (0, 8);
    const auto output = context.areas.generation->getGenerationOutputFolder();
    const auto stemsFolder = output.getChildFile ("stems");
    const auto bedsFolder = stemsFolder.getChildFile ("_runtime").getChildFile ("stem_beds");
    stemsFolder.createDirectory();
    bedsFolder.createDirectory();

    const auto now = juce::Time::getCurrentTime();

    // A job normally deletes its own bed. This sweep takes the ones that outlived their job, for
    // example when the program quit before the finish message ran, and spares files up to an hour
    // old.
    for (const auto& old : bedsFolder.findChildFiles (juce::File::findFiles, false, "*.wav"))
        if ((now - old.getLastModificationTime()).inMilliseconds() > (juce::int64) staleBedAgeMs)
            old.deleteFile();

    // Read once and handed down, so the bed, the request and the clip's position agree even if the
    // user changes the tempo while the job runs.
    const double tempo = juce::jlimit (40, 240, context.appState.getBpm());

    // "prompt_only" needs no bed and launches at once with an empty file; the other modes reach
    // the same launch by way of renderStemBed.
    if (mode == "prompt_only")
        launchNeuralStemJob (job, jobId, job.role, mode, job.startBar, tempo, stemsFolder, {}, false);
    else
        renderStemBed (job, jobId, job.role, mode, job.startBar, job.bars, tempo, stemsFolder,
                       bedsFolder.getChildFile (jobId + "_bed.wav"));
}

void StemsArea::renderStemBed (const VisualizationPanel::NeuralStemUiRequest& request, const juce::String& jobId,
                                   const juce::String& role, const juce::String& mode, int startBar, int bars,
                                   double tempo, const juce::File& stemsFolder, const juce::File& bedFile)
{
    markNeuralStemJobRunning();
    setNeuralStemStatus (stemBedStatusText (mode, startBar, bars), juce::Colour (progressColour), false);

    // Later, so the status is painted before the blocking render.
    juce::WeakReference<StemsArea> weak (this);
    laterCalls.callAfterDelay (30, [weak, request, jobId, role, mode, startBar, bars, tempo, stemsFolder, bedFile]
    {
        auto* self = weak.get();

        if (self == nullptr)
            return;

        hxv::BedRenderResult stats;
        // Only "rhythm_bed" names a role to leave out, so a "bass" stem is conditioned on a bed
        // without the bass. "drums_bass_only" is asked for by the last argument of the render, and
        // "full_mix" sets neither.
        const auto excluded = mode == "rhythm_bed" ? role : juce::String();
        const bool rendered = self->context.engine.getOfflineRender().renderRoleFilteredToWav (bedFile, startBar, bars, excluded, &stats,
                                                                         44100.0, 16, tempo,
                                                                         mode == "drums_bass_only");
        // A render can succeed and still be silent, for example over bars without notes, so the
        // peak counts too: 0.0005 is below the floor and makes the bed unusable.
        const bool usable = rendered && stats.peak >= bedLevelFloor;

        if (! usable)
        {
            // Deleted here because an unconditioned job carries no bed path, so
            // finishNeuralStemJob would have nothing to delete.
            bedFile.deleteFile();
            self->setNeuralStemStatus (stemBedFallbackText (mode, role), juce::Colour (warningColour), true);
        }

        // Runs with or without a usable bed. Returning early after a failed render would leave the
        // job marked as running, and later requests would be refused.
        self->launchNeuralStemJob (request, jobId, role, mode, startBar, tempo, stemsFolder, bedFile, usable);
    });
}

void StemsArea::launchNeuralStemJob (const VisualizationPanel::NeuralStemUiRequest& request,
                                         const juce::String& jobId, const juce::String& role, const juce::String& mode,
                                         int startBar, double tempo, const juce::File& stemsFolder,
                                         const juce::File& bedFile, bool conditioned)
{
    const auto status = stemLaunchStatusText (request.targetTrackIndex >= 0, role, mode, conditioned);
    markNeuralStemJobRunning();
    // Only the stored text and the transport line change, so a fallback warning that renderStemBed
    // put in the prompt panel stays there.
    neuralStemStatus = status;

    if (context.panels.transport != nullptr)
        context.panels.transport->setStatusMessage (status, juce::Colour (progressColour));

    context.frame.repaintFrame();

    const auto genre = resolveStemGenre (context.appState.getGenre(), context.areas.generation->getGenerationGenreId(), context.areas.generation->getLastPrompt(),
                                         request.prompt);
    // An empty file means "no bed" both to the request and to the clean-up in finishNeuralStemJob.
    const auto usedBed = conditioned ? bedFile : juce::File();

    // Everything taken from the panels and the app state is read here, on the message thread,
    // before the worker starts. The shared pointer keeps the job alive through the worker and the
    // finish message after it.
    auto job = std::make_shared<NeuralStemJob>();
    job->owner = this;
    job->alive = stemJobsAlive.flag;
    job->endpoint = context.panels.prompt != nullptr ? context.panels.prompt->getRpcClient().getEndpoint()
                                           : juce::String ("http://127.0.0.1:8765");
    job->jobId = jobId;
    job->requestText = buildStemGenerateRequest (request, jobId, genre, tempo, context.appState.getKey(), usedBed,
                                                 stemsFolder, conditioned);
    job->role = role;
    job->statusText = status;
    job->bar = startBar;
    job->tempo = tempo;
    job->bedFile = usedBed;
    job->muteMatching = request.muteMatchingMidiTrack;
    job->targetTrack = request.targetTrackIndex;
    job->targetClip = request.targetClipIndex;

    stemThreads.start ([job]
    {
        StemServerWait wait;
        // The lambda holds its own share of the flag, so the flag can still be read after the area
        // that cleared it is gone.
        wait.ownerAlive = [alive = job->alive] { return alive->load(); };
        wait.postStatus = [owner = job->owner] (const juce::String& text) { postNeuralStemStatus (owner, text, true); };
        ensureStemServerReady (job->endpoint, wait);

        // The wait for the server can outlast the area. No finish message is posted in that case,
        // so the worker deletes the bed itself.
        if (! job->alive->load())
        {
            job->bedFile.deleteFile();
            return;
        }

        // Messages from the server wait may have replaced the job's line, so it is put back before
        // the long call.
        postNeuralStemStatus (job->owner, job->statusText, false);
        job->response = postJsonRpc (job->endpoint, job->jobId, job->requestText, generateTimeoutMs, "stems/generate");

        // Decoding and measuring the stem stays off the message thread.
        if (const auto path = audioPathOf (job->response); path.isNotEmpty() && juce::File::isAbsolutePath (path))
            job->level = measureStemAudio (juce::File (path));

        // The lambda's copy of the pointer carries the job past the worker's end, and a static
        // function can run without the area.
        juce::MessageManager::callAsync ([job] { finishNeuralStemJob (*job); });
    });
}

void StemsArea::finishNeuralStemJob (const NeuralStemJob& job)
{
    if (job.bedFile != juce::File())
        job.bedFile.deleteFile();

    auto* self = job.owner.get();

    if (self == nullptr)
        return;

    // Cleared before the stem is placed, so a failed placement also lets the next job start.
    self->neuralStemJobRunning = false;
    self->context.frame.repaintFrame();

    if (auto* workspace = self->context.panels.workspace)
        if (auto* files = workspace->getFilesPanel())
            files->rescan (true);

    const auto path = audioPathOf (job.response);
    bool placed = false;

    // juce::File expects an absolute path, so a relative one from the backend counts as a failed
    // job.
    if (path.isNotEmpty() && juce::File::isAbsolutePath (path))
    {
        const juce::File file (path);
        // A replacement that fails does not fall back to a new track. If the clip was deleted
        // while the job ran, for example, the job ends in the warning below.
        placed = job.targetTrack < 0
                     ? self->addNeuralStemTrack (job.role, file, job.bar, job.tempo, job.muteMatching, job.level)
                     : self->replaceNeuralStemInPlace (job.targetTrack, job.targetClip, job.role, file, job.bar,
                                                       job.tempo, job.level);
    }

    // Also reached when the backend delivered a path but the file could not be read or placed.
    if (! placed)
        self->setNeuralStemStatus (describeStemFailure (job.response), juce::Colour (warningColour), true);
}

//==============================================================================
juce::StringArray StemsArea::muteTracksMatchingRole (const juce::String& roleText)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const auto role = roleText.trim().toLowerCase();

    if (role.isEmpty())
        return {};

    auto& project = context.appState.getProjectState();
    std::vector<int> indices;
    juce::StringArray names;
    int position = 0;

    for (const auto& track : project.getMixerNode())
    {
        if (! track.hasType (IDs::TRACK))
            continue;

        // Counted before the skips below, so audio and muted tracks still take up a position. With
        // an audio track, a muted track and a bass, none with a stored index, the bass gets 2.
        const int childPosition = position++;

        // Skipping tracks that are already muted keeps them out of the returned names, which then
        // list only what this call silenced.
        if (Project::isAudioTrack (track) || (bool) track.getProperty (IDs::mute, false))
            continue;

        const int index = track.hasProperty (IDs::index) ? (int) track.getProperty (IDs::index) : childPosition;
        auto name = track.getProperty (IDs::name).toString().trim();

        if (name.isEmpty())
            name = "Track " + juce::String (index + 1);

        auto instrument = track.getProperty (IDs::instrumentId).toString().trim();

        // Without an instrument id, the role match gets a text made from the MIDI setup. Channel
        // 9, counted from 0, is General MIDI's drum channel 10 and goes before the program number.
        if (instrument.isEmpty())
        {
            if (Project::trackMidiChannel (track, index) == 9)
                instrument = "midi:drums";
            else if (track.hasProperty (IDs::midiProgram))
                instrument = "gm_program:" + track.getProperty (IDs::midiProgram).toString();
        }

        if (hxv::trackHasRole (name, instrument, role))
        {
            indices.push_back (index);
            names.add (name);
        }
    }

    if (indices.empty())
        return names;

    // One rebuild of the engine's MIDI after all the mutes, not one per track.
    auto& midiRefresh = context.frame.getMidiRefresh();
    // The earlier state is restored rather than simply released, so a caller that already holds
    // the refresh keeps its hold.
    const bool wasHeld = midiRefresh.isHeld();
    midiRefresh.setHeld (true);

    // Muting waits until the loop over the mixer node has ended, so the tree does not change while
    // it is walked.
    for (const int index : indices)
        project.getMixer().setTrackMute (index, true);

    midiRefresh.setHeld (wasHeld);
    midiRefresh.schedule();
    return names;
}

bool StemsArea::addNeuralStemTrack (const juce::String& role, const juce::File& file, int bar, double tempo,
                                        bool muteMatching, StemAudioLevel level)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (! level.readable)
        level = measureStemAudio (file);

    // Checked before the track is added, so an unreadable or empty file leaves no empty track
    // behind.
    if (! level.readable || level.durationSeconds <= 0.0)
        return false;

    auto& project = context.appState.getProjectState();
    const auto roleName = formatRoleName (role);
    auto track = project.getTracks().addAudioTrack ("Neural " + roleName, true);

    if (! track.isValid())
        return false;

    const int trackIndex = track.getProperty (IDs::index);
    // Bars become beats at four to the bar: bar 5 starts at (5 - 1) * 4 = beat 16. A tempo of 0 or
    // less is stored as 120.
    const auto clip = project.getAudioClips().addAudioClip (trackIndex, {}, file.getFileNameWithoutExtension(), file.getFullPathName(),
                                            (juce::jmax (1, bar) - 1) * 4.0, tempo > 0.0 ? tempo : 120.0, 0.0,
                                            level.durationSeconds, level.gainDb, 0.0, 0.0, false, stemClipColour,
                                            false);

    if (! clip.isValid())
        return false;

    juce::StringArray muted;
    bool switched = false;

    // Comes after the clip is in place, so a stem that could not be added does not silence the
    // part it was meant to replace.
    if (muteMatching)
    {
        muted = muteTracksMatchingRole (role);

        // The mix mode is left alone unless a track was really muted; the switch is then reported
        // in the status message.
        if (! muted.isEmpty() && context.areas.mix->isMasterReferenceActive())
        {
            context.areas.mix->setLiveMixMode (true, {}, false);
            switched = true;
        }
    }

    // Follows the project edits, because an earlier sync would run before the new clip is in the
    // project.
    context.engineSync.syncAudioTracks();

    if (auto* workspace = context.panels.workspace)
        workspace->repaintArrangementView();

    setNeuralStemStatus (formatStemAddedMessage (roleName, juce::jmax (1, bar), muted, switched),
                         juce::Colour (successColour), true);
    return true;
}

bool StemsArea::replaceNeuralStemInPlace (int trackIndex, int clipIndex, const juce::String& role,
                                              const juce::File& file, int bar, double tempo, StemAudioLevel level)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto& project = context.appState.getProjectState();
    // The indices date from the request and the job may have taken minutes, so both the track and
    // the clip are checked again before anything is changed.
    const auto track = project.getTracks().getTrack (trackIndex);

    if (! track.isValid() || ! Project::isAudioTrack (track))
        return false;

    // ValueTree::getChild gives an invalid tree for an index out of range, which the type check
    // then refuses.
    auto clip = track.getChildWithName (IDs::AUDIO_CLIPS).getChild (clipIndex);

    if (! clip.hasType (IDs::AUDIO_CLIP))
        return false;

    if (! level.readable)
        level = measureStemAudio (file);

    if (! level.readable || level.durationSeconds <= 0.0)
        return false;

    auto& undo = project.getUndoManager();
    // One transaction, so a single undo brings back the old file, position, tempo, length and gain
    // together. Properties not set here, such as the clip's id, stay as they were.
    undo.beginNewTransaction ("Replace Neural Stem");
    clip.setProperty (IDs::path, file.getFullPathName(), &undo);
    clip.setProperty (IDs::startBeats, (juce::jmax (1, bar) - 1) * 4.0, &undo);
    clip.setProperty (IDs::recordedBpm, tempo > 0.0 ? tempo : 120.0, &undo);
    // The new file plays from its beginning; an offset left from the old one would skip into it.
    clip.setProperty (IDs::sourceOffsetSeconds, 0.0, &undo);
    clip.setProperty (IDs::durationSeconds, level.durationSeconds, &undo);
    clip.setProperty (IDs::gainDb, (double) level.gainDb, &undo);

    context.engineSync.syncAudioTracks();

    if (auto* workspace = context.panels.workspace)
        workspace->repaintArrangementView();

    setNeuralStemStatus ("Replaced Neural " + formatRoleName (role) + " stem in-place", juce::Colour (successColour),
                         true);
    return true;
}
