#include "main/MainComponent.h"
#include "main/stems/StemsArea.h"
#include "main/MainComponentTestSupport.h"
#include "main/StandInWindow.h"

#include "engine/AudioEngine.h"
#include "main/generation/GenerationFixtures.h"
#include "main/stems/NeuralStemJob.h"
#include "project/Identifiers.h"
#include "project/ProjectTree.h"
#include "support/PostedMessages.h"
#include "support/FakeOscPeer.h"
#include "support/HarmobackProcess.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "ui/workspace/NeuralStemDialog.h"

#include <gtest/gtest.h>

using testsupport::runUntil;

namespace
{
namespace IDs = Project::IDs;

// Looks among the direct children of the mixer node and returns the first track with exactly this
// name. With no match the tree is invalid, so callers check isValid before relying on its
// properties.
juce::ValueTree trackNamed (Project::ProjectState& project, const juce::String& name)
{
    for (const auto& track : project.getMixerNode())
        if (track.hasType (IDs::TRACK) && track.getProperty (IDs::name).toString() == name)
            return track;

    return {};
}

/** The params of the last "stems/generate" the stand-in logged. */
juce::var lastGenerateParams (const testsupport::HarmobackProcess& backend)
{
    // The log grows over the whole test, so the last occurrence is taken: in a test that sends
    // several requests, an earlier one would otherwise be parsed. The JSON is expected on the same
    // log line as the method name, and the parse stops at the line break.
    const auto log = backend.getLog();
    const auto line = log.fromLastOccurrenceOf ("stems/generate ", false, false).upToFirstOccurrenceOf ("\n", false, false);
    return juce::JSON::parse (line);
}

// True once no job is running, which says nothing about success: a refused job ends the wait as
// well, so callers check the status text next. It is also true at once if no job has started yet.
bool waitForStemJob (MainComponent& window)
{
    return runUntil ([&] { return ! window.getStems().isNeuralStemJobRunning(); }, 60000);
}

/** Starts the stand-in and the window, whose stems go to "output" and whose calls reach the stand-in. */
bool connectForStems (testsupport::StandInWindow& standIn)
{
    // The window is dereferenced below, so a failed start has to leave here first.
    if (! standIn.start())
        return false;

    auto& window = *standIn.window;
    window.getGeneration().getWorkflow().setOutputFolder (standIn.temp.getChildFile ("output"));
    window.getPromptPanel()->getRpcClient().setEndpoint (standIn.backend.getEndpoint());
    return runUntil ([&] { return window.isBackendConnected(); });
}
} // namespace

// From the workspace's "+ Stem" button to a stem on its own track, against the stand-in.
TEST (MainComponentStems, TheStemDialogLandsANeuralStemOnItsOwnTrack)
{
    testsupport::StandInWindow standIn;
    ASSERT_TRUE (standIn.start()) << standIn.backend.getLog();
    auto& temp = standIn.temp;
    auto& backend = standIn.backend;
    auto& appState = standIn.appState;
    auto& engine = standIn.engine;
    auto& window = *standIn.window;
    window.setSize (1400, 850);
    window.getGeneration().getWorkflow().setOutputFolder (temp.getChildFile ("output"));
    window.getPromptPanel()->getRpcClient().setEndpoint (backend.getEndpoint());
    ASSERT_TRUE (runUntil ([&] { return window.isBackendConnected(); })) << backend.getLog();

    auto* workspace = window.getWorkspace();
    // The dialog is opened as a user would open it, and it appears some time after the click,
    // hence the poll on the next line before the pointer is dereferenced.
    ASSERT_TRUE (testsupport::UserInput::clickWhenShown (workspace->getStemButton()));
    ASSERT_TRUE (runUntil ([&] { return workspace->getNeuralStemDialog() != nullptr; }));
    auto& dialog = *workspace->getNeuralStemDialog();
    // The synchronous notification lets the dialog's listeners run before the prompt is typed on
    // the next line.
    dialog.getRoleChoice().setSelectedId (1, juce::sendNotificationSync); // Lead
    // The false suppresses the editor's change message, so the dialog has to read this text when
    // Generate is clicked.
    dialog.getPromptEditor().setText ("airy flute line", false);
    testsupport::writeSnapshot (dialog, "neural_stem_dialog");
    ASSERT_TRUE (testsupport::UserInput::clickWhenShown (dialog.getGenerateButton()));

    // Wait for the job to begin before waiting for its end. Without this, waitForStemJob could
    // return true before the click had started anything.
    ASSERT_TRUE (runUntil ([&] { return window.getStems().isNeuralStemJobRunning(); }));
    ASSERT_TRUE (waitForStemJob (window)) << backend.getLog();
    EXPECT_EQ (window.getStems().getNeuralStemStatus(), "Added Neural Lead stem at Bar 1") << backend.getLog();

    auto& project = appState.getProjectState();
    const auto track = trackNamed (project, "Neural Lead");
    ASSERT_TRUE (track.isValid());
    EXPECT_TRUE (Project::isAudioTrack (track));
    const auto clip = track.getChildWithName (IDs::AUDIO_CLIPS).getChild (0);
    ASSERT_TRUE (clip.isValid());
    // Bar 1 is beat 0 on the timeline.
    EXPECT_DOUBLE_EQ ((double) clip.getProperty (IDs::startBeats), 0.0);
    EXPECT_TRUE (juce::File (clip.getProperty (IDs::path).toString()).existsAsFile());
    EXPECT_TRUE (juce::File (clip.getProperty (IDs::path).toString()).isAChildOf (temp.getChildFile ("output/stems")));
    EXPECT_GT ((double) clip.getProperty (IDs::durationSeconds), 0.0);
    EXPECT_TRUE (engine.getAudioTrackEngine().hasClips());
    EXPECT_EQ (lastGenerateParams (backend)["prompt"].toString(), "airy flute line");
    // Pending messages are delivered first so that the snapshot shows the window after it has
    // reacted to the new track.
    testsupport::handlePostedMessages();
    testsupport::writeSnapshot (window, "main_component_neural_stem_added");

    // An empty role asked from prompt alone; the length is cut to what the model takes.
    VisualizationPanel::NeuralStemUiRequest request;
    // Each loose value here is replaced before sending: the empty role becomes "lead", the missing
    // prompt "expressive lead stem", the mode "none" becomes "prompt_only", and 40 bars become 32.
    request.role = "";
    request.conditioningMode = "none";
    request.bars = 40;
    window.startNeuralStemGeneration (request);
    // The status is set before the call returns. With no bed to render, the job goes straight to
    // "Generating".
    EXPECT_EQ (window.getStems().getNeuralStemStatus(), "Generating Neural Lead stem...");
    ASSERT_TRUE (waitForStemJob (window));
    const auto sent = lastGenerateParams (backend);
    EXPECT_EQ (sent["role"].toString(), "lead");
    EXPECT_EQ (sent["prompt"].toString(), "expressive lead stem");
    EXPECT_EQ (sent["conditioning_mode"].toString(), "prompt_only");
    EXPECT_DOUBLE_EQ ((double) sent["conditioning_mix_level"], 0.0);
    EXPECT_DOUBLE_EQ ((double) sent["guidance_scale"], 10.0);
    EXPECT_EQ ((int) sent["duration_bars"], 32);
    EXPECT_FALSE (sent.hasProperty ("conditioning_audio_path"));

    // Stems switched off in the backend's settings.
    const auto configure = postJsonRpc (backend.getEndpoint(), "c1",
                                        R"({"jsonrpc": "2.0", "id": "c1", "method": "stems/configure",
                                            "params": {"schema_version": 1, "backend": "disabled"}})",
                                        4000, "stems/configure");
    // The next request must meet a disabled backend. If this call failed, that request would
    // simply add another stem.
    ASSERT_TRUE (configure.ok) << configure.errorMessage;
    const int tracksBefore = project.getMixerNode().getNumChildren();
    window.startNeuralStemGeneration (request);
    ASSERT_TRUE (waitForStemJob (window));
    EXPECT_EQ (window.getStems().getNeuralStemStatus(), "Neural Stems not configured - open Settings -> Neural Stems");
    // The same sentence has to reach the prompt panel, not just the stems area.
    EXPECT_EQ (window.getPromptPanel()->getStatusDetail(), "Neural Stems not configured - open Settings -> Neural Stems");
    EXPECT_EQ (project.getMixerNode().getNumChildren(), tracksBefore);
}

TEST (MainComponentStems, ARhythmBedFromASilentProjectFallsBackToPromptOnly)
{
    testsupport::StandInWindow standIn;
    ASSERT_TRUE (connectForStems (standIn)) << standIn.backend.getLog();
    auto& temp = standIn.temp;
    auto& backend = standIn.backend;
    auto& window = *standIn.window;

    VisualizationPanel::NeuralStemUiRequest request;
    request.role = "strings";
    request.conditioningMode = "drums_bass_only";
    request.bars = 2;
    window.startNeuralStemGeneration (request);
    // Two bars from the default start give the range 1-2. The text is read right after the call,
    // before the job can report progress.
    EXPECT_EQ (window.getStems().getNeuralStemStatus(), "Rendering Bar 1-2 Drums+Bass bed...");
    // A second request while one runs is refused.
    window.startNeuralStemGeneration (request);
    // The refusal overwrites the status text but leaves the first job running, so the wait below
    // looks for that job's next message.
    EXPECT_EQ (window.getStems().getNeuralStemStatus(), "Neural stem generation already in progress...");

    // Either text will do: the "No Drums/Bass" notice may already have been replaced by
    // "Generating" when the poll looks.
    ASSERT_TRUE (runUntil ([&] { return window.getStems().getNeuralStemStatus().startsWith ("No Drums/Bass")
                                        || window.getStems().getNeuralStemStatus().startsWith ("Generating"); }));
    ASSERT_TRUE (waitForStemJob (window));
    EXPECT_EQ (window.getStems().getNeuralStemStatus(), "Added Neural Strings stem at Bar 1");
    EXPECT_FALSE (lastGenerateParams (backend).hasProperty ("conditioning_audio_path"));
    // A silent bed must leave no file behind in the beds folder.
    EXPECT_TRUE (temp.getChildFile ("output/stems/_runtime/stem_beds").findChildFiles (juce::File::findFiles, false).isEmpty());
}

TEST (MainComponentStems, AStemGetsTheClipLevelAndMutesTheTracksPlayingItsRole)
{
    testsupport::TempFolder temp;
    AppState appState (temp.getChildFile ("settings.xml"));
    hxv::AudioEngine engine;
    engine.prepareToPlay (512, 44100.0);
    MainComponent window (appState, engine, testsupport::offlineBackend (temp.getFolder()));
    auto& project = appState.getProjectState();
    project.getTracks().addMidiTrack ("Lead Synth", {}, true);
    project.getTracks().addMidiTrack ("Drums", {}, true);

    // The expected gain follows from the level of this sine. A peak of 0.1 is -20 dB and a sine's
    // RMS lies 3.0103 dB lower, at -23.0103 dB; adding 5.0103 dB brings it to -18 dB.
    const auto sine = testsupport::writeSineWav (temp.getChildFile ("stem.wav"), 0.1f, 2.0, 1000.0);
    ASSERT_TRUE (window.addNeuralStemTrack ("lead", sine, 3, 120.0, true));

    const auto track = trackNamed (project, "Neural Lead");
    ASSERT_TRUE (track.isValid());
    const auto clip = track.getChildWithName (IDs::AUDIO_CLIPS).getChild (0);
    EXPECT_NEAR ((double) clip.getProperty (IDs::gainDb), 5.0103, 0.01);
    // The bar argument counts from 1, so bar 3 starts after two bars of four beats: (3 - 1) * 4 =
    // 8.
    EXPECT_DOUBLE_EQ ((double) clip.getProperty (IDs::startBeats), 8.0);
    EXPECT_NEAR ((double) clip.getProperty (IDs::durationSeconds), 2.0, 1.0e-3);
    // The role "lead" matches the track "Lead Synth" although the names differ, while "Drums"
    // stays audible.
    EXPECT_TRUE ((bool) trackNamed (project, "Lead Synth").getProperty (IDs::mute));
    EXPECT_FALSE ((bool) trackNamed (project, "Drums").getProperty (IDs::mute, false));
    EXPECT_EQ (window.getStems().getNeuralStemStatus(), "Added Neural Lead stem at Bar 3 (muted Lead Synth)");

    const int audioTrackId = track.getProperty (IDs::audioTrackId);
    // The engine is asked through the id stored on the track, which shows that the clip reached
    // playback with its gain and not just the project tree.
    const auto clips = engine.getAudioTrackEngine().getClips (audioTrackId);
    ASSERT_EQ (clips.size(), 1u);
    EXPECT_NEAR (clips.front().gainDb, 5.0103f, 0.01f);

    // A file that holds no audio lands nowhere.
    const auto junk = temp.getChildFile ("junk.wav");
    // The file has to exist, so that the refusal comes from its content and not from a missing
    // path.
    ASSERT_TRUE (junk.replaceWithText ("nothing"));
    const int tracks = project.getMixerNode().getNumChildren();
    EXPECT_FALSE (window.addNeuralStemTrack ("pad", junk, 1, 120.0, false));
    // An unchanged count shows that no empty track was left behind by the failed import.
    EXPECT_EQ (project.getMixerNode().getNumChildren(), tracks);
}

// A stem over a song with drums and bass: its bed is rendered as "<job>_bed.wav" in the beds folder
// (the job id "stem_" and eight characters), the bar range is cut to what the model takes, and beds
// older than an hour are cleared when a job starts.
TEST (MainComponentStems, ABedIsNamedByItsJobAndOldBedsAreCleared)
{
    testsupport::StandInWindow standIn;
    ASSERT_TRUE (connectForStems (standIn)) << standIn.backend.getLog();
    auto& temp = standIn.temp;
    auto& backend = standIn.backend;
    auto& window = *standIn.window;
    // Bass and drums must be in the project before the job starts, otherwise the bed would be
    // silent and the request would go out without one.
    window.getTransportBar()->handleOpenDialogResult (
        testsupport::writeMidiSong (temp.getChildFile ("song.mid"), { { "Bass", 0, 33 }, { "Drums", 9, 0 } }, 4, 120.0));

    const auto beds = temp.getChildFile ("output/stems/_runtime/stem_beds");
    ASSERT_TRUE (beds.createDirectory());
    const auto now = juce::Time::getCurrentTime();
    const auto stale = testsupport::writeSineWav (beds.getChildFile ("stem_old00000_bed.wav"), 0.2f, 0.1);
    const auto recent = testsupport::writeSineWav (beds.getChildFile ("stem_new00000_bed.wav"), 0.2f, 0.1);
    // The two ages lie one minute either side of the hour. They are set after writing, because
    // writing a file renews its modification time.
    ASSERT_TRUE (stale.setLastModificationTime (now - juce::RelativeTime::minutes (61)));
    ASSERT_TRUE (recent.setLastModificationTime (now - juce::RelativeTime::minutes (59)));

    VisualizationPanel::NeuralStemUiRequest request;
    request.role = "strings";
    request.conditioningMode = "drums_bass_only";
    request.startBar = 0;
    request.bars = 40;
    window.startNeuralStemGeneration (request);
    // The clearing is done by the time the call returns, so no wait is needed before this check.
    EXPECT_FALSE (stale.exists());
    EXPECT_TRUE (recent.exists());
    EXPECT_EQ (window.getStems().getNeuralStemStatus(), "Rendering Bar 1-32 Drums+Bass bed...");
    ASSERT_TRUE (waitForStemJob (window)) << backend.getLog();

    const auto sent = lastGenerateParams (backend);
    // A startBar of 0 goes out as bar 1, in line with the "Bar 1-32" shown in the status.
    EXPECT_EQ ((int) sent["start_bar"], 1);
    EXPECT_EQ ((int) sent["duration_bars"], 32);
    const juce::File bed (sent["conditioning_audio_path"].toString());
    EXPECT_EQ (bed.getParentDirectory(), beds) << backend.getLog();
    const auto name = bed.getFileName();
    // The length is "stem_" with 5 characters, the id with 8 and "_bed.wav" with 8, so 21 in all.
    EXPECT_TRUE (name.startsWith ("stem_") && name.endsWith ("_bed.wav") && name.length() == 5 + 8 + 8) << name;
    // Characters 5 to 12 are the id, since the end index 13 is exclusive. They must be lower-case
    // hex digits.
    EXPECT_TRUE (name.substring (5, 13).containsOnly ("0123456789abcdef")) << name;
}
