/*
 * Checks the three steps of a vocal overdub: finding the recorded take in the project, building
 * the request from it, and reading the reply into an outcome for the status line and the panel.
 * Takes are real files in a temporary folder, because a clip counts only if its file exists.
 * Replies are built by hand, so no backend runs.
 */
#include "main/stems/VocalOverdubRequest.h"

#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
namespace IDs = Project::IDs;

/** An audio track with one clip per path, in order. */
int addAudioTrackWithClips (Project::ProjectState& project, const juce::String& name, juce::StringArray paths)
{
    // The clips below are tied to their track by its index property, so it is read back from the
    // new track and also returned for the lookups.
    const auto track = project.getTracks().addAudioTrack (name, false);
    const int index = track.getProperty (IDs::index);

    for (const auto& path : paths)
        project.getAudioClips().addAudioClip (index, {}, path, path, 0.0, 120.0, 0.0, 1.0, 0.0f, 0.0, 0.0, false, 0xff00ff00, true);

    return index;
}

// An error text marks the call itself as failed. A null resultJson leaves the result void, which
// differs from "{}", a valid reply with nothing in it.
JsonRpcResponse reply (const char* resultJson, const juce::String& error = {})
{
    JsonRpcResponse r;
    r.ok = error.isEmpty();
    r.result = resultJson != nullptr ? juce::JSON::parse (resultJson) : juce::var();
    r.errorMessage = error;
    return r;
}
} // namespace

TEST (VocalOverdubRequest, PocketRequestWithoutATake)
{
    VocalOverdubInputs inputs;
    inputs.genreId = "trap";
    inputs.tempo = 300;
    inputs.totalBars = 16;
    const auto body = buildVocalOverdubRequest (inputs).toVar();

    EXPECT_FALSE (body.hasProperty ("wav_path"));
    // The tempo is held between 40 and 240: 300 becomes 240, and 10 further down becomes 40.
    EXPECT_EQ ((double) body["bpm"], 240.0);
    EXPECT_EQ (juce::JSON::toString (body["time_signature"], true), "[4, 4]");
    EXPECT_TRUE (body["vocal_pocket"].isBool());
    EXPECT_TRUE ((bool) body["vocal_pocket"]);
    EXPECT_EQ ((int) body["total_bars"], 16);
    EXPECT_EQ (body["genre_id"].toString(), "trap");
    EXPECT_FALSE (body.hasProperty ("score_plan"));

    inputs.tempo = 10;
    // The time signature is read from the prompt's words. The earlier body, with no prompt, had
    // 4/4.
    inputs.promptText = "a waltz in 3/4";
    inputs.wavPath = "/takes/vox.wav";
    const auto other = buildVocalOverdubRequest (inputs).toVar();
    EXPECT_EQ ((double) other["bpm"], 40.0);
    EXPECT_EQ (juce::JSON::toString (other["time_signature"], true), "[3, 4]");
    EXPECT_EQ (other["wav_path"].toString(), "/takes/vox.wav");
}

TEST (VocalOverdubRequest, LatestTakeComesFromTheSelectedTrackFirst)
{
    testsupport::TempFolder temp;
    Project::ProjectState project;
    const juce::StringArray names { "a.wav", "b.wav", "c.wav", "d.wav" };

    for (const auto& name : names)
        ASSERT_TRUE (temp.getChildFile (name).replaceWithText ("x"));

    const auto full = [&] (const char* name) { return temp.getChildFile (name).getFullPathName(); };
    // Keys is the first track added, so its index is 0.
    const int midi = 0;
    project.getTracks().addMidiTrack ("Keys", {}, true);
    const int first = addAudioTrackWithClips (project, "Vox", { full ("a.wav"), full ("b.wav") });
    const int second = addAudioTrackWithClips (project, "Gtr", { full ("c.wav"), full ("missing.wav") });

    // Clips are searched from the last one back, so b.wav wins over a.wav although both files
    // exist.
    EXPECT_EQ (findLatestRecordedAudioClip (project, first, {}), full ("b.wav"));
    // A missing file is skipped; an unselected or MIDI track falls back to the last audio track.
    EXPECT_EQ (findLatestRecordedAudioClip (project, second, {}), full ("c.wav"));
    EXPECT_EQ (findLatestRecordedAudioClip (project, -1, {}), full ("c.wav"));
    EXPECT_EQ (findLatestRecordedAudioClip (project, midi, {}), full ("c.wav"));

    Project::ProjectState empty;
    EXPECT_EQ (findLatestRecordedAudioClip (empty, 0, {}), "");
}

TEST (VocalOverdubRequest, RelativeClipPathsResolveAgainstTheProjectFolder)
{
    testsupport::TempFolder temp;
    const auto take = temp.getChildFile ("takes/vox_take1.wav");
    // create also makes the missing "takes" folder.
    ASSERT_TRUE (take.create());

    juce::ValueTree clip (IDs::AUDIO_CLIP);
    clip.setProperty (IDs::path, " takes/vox_take1.wav ", nullptr);
    EXPECT_EQ (resolveClipAudioFile (clip, temp.getFolder()), take.getFullPathName());

    // Unsaved: only the working folder is tried.
    const auto previous = juce::File::getCurrentWorkingDirectory();
    // The working folder belongs to the whole process, so it is saved before this and put back
    // afterwards. Otherwise later tests would run in a folder that is gone once temp is deleted.
    temp.getChildFile ("elsewhere").createDirectory();
    temp.getChildFile ("elsewhere").setAsCurrentWorkingDirectory();
    EXPECT_EQ (resolveClipAudioFile (clip, {}), "");
    temp.getFolder().setAsCurrentWorkingDirectory();
    EXPECT_EQ (resolveClipAudioFile (clip, {}), take.getFullPathName());
    previous.setAsCurrentWorkingDirectory();

    // The path exists but is a folder, and only a file counts as a take.
    clip.setProperty (IDs::path, temp.getFolder().getFullPathName(), nullptr);
    EXPECT_EQ (resolveClipAudioFile (clip, {}), "");
}

TEST (VocalOverdubRequest, Replies)
{
    struct Case
    {
        JsonRpcResponse response;
        bool withTake;
        bool ok;
        size_t actions;
        const char* status;
        const char* panelTitle;
        const char* panelText;
    };
    // withTake picks the wording used when the reply brings none: "{}" reads as vocal_ready
    // without a take and recorded_take with one. Each entry of daw_actions is counted, even the
    // bare 7 and the one without params, which makes 3. Actions without a summary leave the status
    // empty. A result that is no object, like "[1]", counts as an unavailable backend. With "ok":
    // false the summary is ignored, and the error or a general text is shown.
    const Case cases[] = {
        { reply ("{}"), false, true, 0, "Vocal-ready pocket prepared", "Vocal Overdub", "vocal_ready | 0 DAW actions applied" },
        { reply ("{}"), true, true, 0, "Vocal overdub analysis complete", "Vocal Overdub",
          "recorded_take | 0 DAW actions applied" },
        { reply (R"({"summary": "Pocket carved", "mode": "vocal_ready", "daw_actions": []})"), false, true, 0,
          "Pocket carved", "Vocal Overdub", "vocal_ready | 0 DAW actions applied" },
        { reply (R"({"daw_actions": [{"tool_name": "set_tempo", "params": {"bpm": 90}}, 7, {"tool_name": "mute_track"}]})"),
          true, true, 3, "", "Vocal Overdub", "recorded_take | 3 DAW actions applied" },
        { reply (nullptr, "Unable to connect to JSON-RPC endpoint"), false, false, 0,
          "Vocal overdub failed: Unable to connect to JSON-RPC endpoint", "Error", "Unable to connect to JSON-RPC endpoint" },
        { reply ("[1]"), false, false, 0, "Vocal overdub failed: Backend unavailable for vocal overdub orchestration",
          "Error", "Backend unavailable for vocal overdub orchestration" },
        { reply (R"({"ok": false, "summary": "looks fine"})"), false, false, 0,
          "Vocal overdub failed: Vocal overdub orchestration failed", "Error", "Vocal overdub orchestration failed" },
        { reply (R"({"ok": false, "error": "no vocal detected"})"), true, false, 0,
          "Vocal overdub failed: no vocal detected", "Error", "no vocal detected" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.status);
        const auto outcome = readVocalOverdubReply (c.response, c.withTake);
        EXPECT_EQ (outcome.ok, c.ok);
        EXPECT_EQ (outcome.actions.size(), c.actions);
        EXPECT_EQ (outcome.statusText, c.status);
        EXPECT_EQ (outcome.panelTitle, c.panelTitle);
        EXPECT_EQ (outcome.panelText, c.panelText);
    }

    // A failed reply without any text is still a failure.
    JsonRpcResponse silent;
    silent.ok = false;
    EXPECT_FALSE (readVocalOverdubReply (silent, false).ok);
    EXPECT_EQ (readVocalOverdubReply (silent, false).panelTitle, "Error");
}
