/*
 * Picks the audio clip to work from, fills the score plan request and turns the JSON reply into
 * texts and actions for the caller. The clip search walks tracks and clips backwards, so "newest"
 * means last in tree order and not latest by file date. The functions keep no state between calls,
 * and failure comes back as an empty string or as an outcome with ok false.
 */
#include "main/stems/VocalOverdubRequest.h"

#include "backend/JsonFields.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "project/ProjectTree.h"
#include "ui/prompt/PromptText.h"

namespace IDs = Project::IDs;

namespace
{
// Walks back from the last clip and skips those whose file is gone: with three clips and the third
// file deleted, the second clip's path is returned.
juce::String lastResolvedClip (const juce::ValueTree& track, const juce::File& baseFolder)
{
    // A track without this child gives an invalid tree with no children, so the loop does not run
    // and the result is empty.
    const auto clips = track.getChildWithName (IDs::AUDIO_CLIPS);

    for (int i = clips.getNumChildren(); --i >= 0;)
        if (const auto clip = clips.getChild (i); clip.hasType (IDs::AUDIO_CLIP))
            if (auto path = resolveClipAudioFile (clip, baseFolder); path.isNotEmpty())
                return path;

    return {};
}
} // namespace

juce::String resolveClipAudioFile (const juce::ValueTree& clip, const juce::File& baseFolder)
{
    const auto path = clip.getProperty (IDs::path).toString().trim();

    if (path.isEmpty())
        return {};

    juce::File file;

    if (juce::File::isAbsolutePath (path))
        file = juce::File (path);
    else if (baseFolder != juce::File() && baseFolder.isDirectory())
        file = baseFolder.getChildFile (path);
    else
        file = juce::File::getCurrentWorkingDirectory().getChildFile (path);

    // existsAsFile also turns down a path that names a folder.
    return file.existsAsFile() ? file.getFullPathName() : juce::String();
}

juce::String findLatestRecordedAudioClip (const Project::ProjectState& project, int selectedTrack,
                                          const juce::File& baseFolder)
{
    // A negative index, a MIDI track or an audio track with no usable clip all fall through to the
    // scan of the whole mixer.
    if (selectedTrack >= 0)
        if (const auto track = project.getTracks().getTrack (selectedTrack);
            track.isValid() && Project::isAudioTrack (track))
            if (auto path = lastResolvedClip (track, baseFolder); path.isNotEmpty())
                return path;

    const auto mixer = project.getMixerNode();

    for (int i = mixer.getNumChildren(); --i >= 0;)
        if (const auto track = mixer.getChild (i); track.hasType (IDs::TRACK) && Project::isAudioTrack (track))
            if (auto path = lastResolvedClip (track, baseFolder); path.isNotEmpty())
                return path;

    return {};
}

ScorePlanRequest buildVocalOverdubRequest (const VocalOverdubInputs& inputs)
{
    ScorePlanRequest request;
    request.wavPath = inputs.wavPath;
    request.genreId = inputs.genreId;
    // Holds the tempo within 40 to 240: an unset tempo of 0 is sent as 40, and 300 as 240. The bar
    // count below is passed on as it is.
    request.bpm = juce::jlimit (40, 240, inputs.tempo);
    const auto signature = inferTimeSignature (inputs.promptText, inputs.genreId);
    request.timeSignatureNumerator = signature.first;
    request.timeSignatureDenominator = signature.second;
    request.totalBars = inputs.totalBars;
    request.dawState = inputs.dawState;
    request.sendPocketSettings = false;
    request.vocalPocketWanted = true;
    return request;
}

VocalOverdubOutcome readVocalOverdubReply (const JsonRpcResponse& reply, bool withTake)
{
    VocalOverdubOutcome outcome;
    const auto& result = reply.result;
    const bool resultIsObject = result.getDynamicObject() != nullptr;

    // A result that says it failed is a failure, even inside a transport success.
    const bool reportsFailure = resultIsObject && jsonfields::has (result, "ok")
                                && ! jsonfields::boolean (result, "ok", true);

    // Three things count as failure: a transport error, a result that is not a JSON object, and an
    // object whose "ok" is false.
    if (! reply.ok || ! resultIsObject || reportsFailure)
    {
        // The transport's message comes first, then the first non-empty field of a result that
        // reports failure, then a fixed text, so the error shown is never blank.
        auto error = reply.errorMessage;

        if (error.isEmpty() && reportsFailure)
            for (auto* key : { "error_message", "error", "message" })
                if (error = jsonfields::trimmedText (result, key); error.isNotEmpty())
                    break;

        if (error.isEmpty())
            error = reportsFailure ? "Vocal overdub orchestration failed" : "Backend unavailable for vocal overdub orchestration";

        outcome.statusText = "Vocal overdub failed: " + error;
        outcome.panelTitle = "Error";
        outcome.panelText = error;
        return outcome;
    }

    outcome.ok = true;

    // If "daw_actions" is not an array the list stays empty, and the reply is still a success.
    if (const auto* actions = jsonfields::get (result, "daw_actions").getArray())
        for (const auto& item : *actions)
            outcome.actions.push_back (parseAgentAction (item));

    // With actions present statusText is left empty, because the caller then applies the batch and
    // does not show this text.
    if (outcome.actions.empty())
    {
        outcome.statusText = jsonfields::text (result, "summary");

        if (outcome.statusText.isEmpty())
            outcome.statusText = withTake ? "Vocal overdub analysis complete" : "Vocal-ready pocket prepared";
    }

    auto mode = jsonfields::text (result, "mode");

    if (mode.isEmpty())
        mode = withTake ? "recorded_take" : "vocal_ready";

    outcome.panelTitle = "Vocal Overdub";
    // The count is that of the parsed entries: three entries in a reply with no mode, for a
    // request with a take, give "recorded_take | 3 DAW actions applied".
    outcome.panelText = mode + " | " + juce::String ((int) outcome.actions.size()) + " DAW actions applied";
    return outcome;
}
