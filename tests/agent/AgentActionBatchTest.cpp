/*
 * Checks what a batch of agent actions does to a project: which actions apply, how refused ones
 * are reported, and that the whole batch undoes as one step. The fixture starts from the default
 * project with a tempo of 90 and an empty undo history, which gives the tempo and canUndo checks a
 * known baseline. Tests build their actions with action(), pass them to applyAgentActions, compare
 * the outcome with the project's tree, and then undo through undoLastAgentBatch or the undo
 * manager itself. Two tests stand outside the fixture: one runs a batch through AppState, the
 * other checks the summary text.
 */
#include "agent/AgentActionBatch.h"

#include "project/FxUnitParameters.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "project/Track.h"
#include "project/ProjectTree.h"
#include "state/AppState.h"
#include "support/TestSupport.h"
#include "util/Json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace IDs = Project::IDs;

namespace
{
// The tool name doubles as the summary. The target stays unset; tests that need one assign it
// afterwards. The params need not be an object: "[]" gives an array, which a refusal case relies
// on.
AgentAction action (const juce::String& tool, const juce::String& paramsJson)
{
    AgentAction a;
    a.toolName = tool;
    a.summary = tool;
    a.params = juce::JSON::parse (paramsJson);
    return a;
}

struct AgentBatchTest : ::testing::Test
{
    AgentBatchTest()
    {
        project.resetToDefaultProject();
        // Written without the undo manager, and the history is cleared after it, so a later
        // canUndo is true only for what the test itself recorded.
        generation().setProperty (IDs::bpm, 90, nullptr);
        project.getUndoManager().clearUndoHistory();
    }

    // Creates the node when it is missing, outside any undo step. A test about a project without
    // that node must look it up with getChildWithName instead, or the lookup itself would change
    // the tree.
    juce::ValueTree generation() { return project.getTree().getOrCreateChildWithName (IDs::GENERATION, nullptr); }
    // The index is the position in the mixer node, the same number the actions pass as "track" in
    // these tests.
    juce::ValueTree track (int index) { return project.getMixerNode().getChild (index); }

    Project::ProjectState project;
};
} // namespace

TEST_F (AgentBatchTest, ABatchIsOneUndoStepThatTheAgentUndoTakesBackWhole)
{
    // Two actions of different kinds, one on the generation settings and one on a track, so that a
    // step covering only one of them would show.
    const auto outcome = applyAgentActions (project,
                                            { action ("set_bpm", R"({"bpm": 96})"),
                                              action ("set_track_mute", R"({"track": 1, "muted": true})") },
                                            "Set tempo, mute");

    ASSERT_TRUE (outcome.error.isEmpty()) << outcome.error;
    EXPECT_EQ (outcome.appliedCount, 2);
    EXPECT_TRUE (outcome.tempoChanged);
    EXPECT_EQ (outcome.tempo, 96);
    EXPECT_EQ ((int) generation().getProperty (IDs::bpm), 96);
    EXPECT_TRUE (Project::Track (track (1)).isMuted());

    // One call must bring back both the tempo of 90 and the unmuted track.
    ASSERT_TRUE (undoLastAgentBatch (project.getUndoManager()));
    EXPECT_EQ ((int) generation().getProperty (IDs::bpm), 90);
    EXPECT_FALSE (Project::Track (track (1)).isMuted());
    EXPECT_FALSE (undoLastAgentBatch (project.getUndoManager())) << "nothing of the agent's is left to undo";
}

TEST_F (AgentBatchTest, AgentUndoNeverTakesTheUsersOwnLastEdit)
{
    // The outcome is not looked at; the solo only has to lie in the history beneath the user's
    // edit.
    applyAgentActions (project, { action ("set_track_solo", R"({"track": 0, "solo": true})") }, "Solo");

    auto& undo = project.getUndoManager();
    // A new transaction puts the rename in a step of its own, on top of the agent's.
    undo.beginNewTransaction ("Rename track");
    Project::Track (track (2)).setName ("Mine", &undo);

    // The agent's step is still in the history but no longer the last one, so the call must return
    // false and leave both the name and the solo alone.
    EXPECT_FALSE (undoLastAgentBatch (undo));
    EXPECT_EQ (Project::Track (track (2)).getName(), "Mine");
    EXPECT_TRUE (Project::Track (track (0)).isSoloed());
}

TEST_F (AgentBatchTest, ABadActionIsSkippedAndTheRestOfItsBatchApplies)
{
    juce::String longScript;

    // 4001 characters, one more than the limit named in the expected reason.
    for (int i = 0; i < 4001; ++i)
        longScript << "x";

    struct Case
    {
        const char* label;
        AgentAction bad;
        juce::String reason;
    };
    // Each case pairs one bad action with the exact reason expected for it. The mistakes range
    // from a missing value, through params that are no object, to an unknown tool, a destructive
    // one and a target that does not exist.
    const Case cases[] = {
        { "tempo without a value", action ("set_bpm", R"({"tempo": 120})"), "set_bpm missing bpm" },
        { "params not an object", action ("set_bpm", "[]"), "Missing params object for set_bpm" },
        { "params as a text", action ("set_bpm", R"("{}")"), "Missing params object for set_bpm" },
        { "no such track", action ("set_track_mute", R"({"track": 40, "muted": true})"),
          "set_track_mute: track not found (40)" },
        { "mute without a value", action ("set_track_mute", R"({"track": 0})"), "set_track_mute missing muted" },
        { "blank key", action ("set_key", R"({"key": "   "})"), "set_key missing key" },
        { "unknown tool", action ("launch_rockets", "{}"), "Rejected unsupported tool: launch_rockets" },
        { "destructive tool", action ("delete_track", R"({"track": 0})"), "Rejected destructive tool: delete_track" },
        { "script too long", action ("sandbox_exec", "{}"), "sandbox_exec script exceeds 4000 char limit" },
        { "script online", action ("sandbox_exec", R"({"script": "x();", "network": "online"})"),
          "sandbox_exec enforces offline network policy" },
        { "no such unit on the bus", action ("set_fx_enabled", R"({"fx": "reverb", "enabled": false})"),
          "set_fx_enabled: FX unit not found (reverb on master)" },
        { "notes of a track without any", action ("transpose_track_notes", R"({"track": 2, "semitones": 2})"),
          "transpose_track_notes: no MIDI notes on track " + Project::Track (track (2)).getName() },
    };

    // The master bus exists but holds no units, so in the reverb case the unit is the only thing
    // missing. It is added without the undo manager, which keeps the history empty.
    project.getTree().getChildWithName (IDs::FX_CHAINS).appendChild (juce::ValueTree (IDs::FX_BUS).setProperty (IDs::bus, "master", nullptr), nullptr);

    for (auto c : cases)
    {
        SCOPED_TRACE (c.label);

        // The table holds empty params for this case; the long script is put in here rather than
        // written out as JSON.
        if (juce::String (c.label) == "script too long")
            c.bad.params.getDynamicObject()->setProperty ("script", longScript);

        // The refused action is skipped; the tempo before it still applies, as one undo step.
        const auto outcome = applyAgentActions (project, { action ("set_bpm", R"({"bpm": 120})"), c.bad }, "Batch");

        EXPECT_TRUE (outcome.error.isEmpty()) << outcome.error;
        // The list must hold this one reason and no other, so the good tempo action may not leave
        // a remark either.
        EXPECT_EQ (outcome.skippedReasons, juce::StringArray (c.reason));
        EXPECT_EQ (outcome.appliedCount, 1);
        EXPECT_EQ (outcome.skippedCount, 1);
        EXPECT_TRUE (outcome.tempoChanged);
        EXPECT_FALSE (outcome.sandboxRequested);
        EXPECT_EQ ((int) generation().getProperty (IDs::bpm), 120);
        // The plain undo is used here, not the agent's: one call returns the tempo to 90 and
        // leaves nothing to undo, so the batch made exactly one step.
        ASSERT_TRUE (project.getUndoManager().undo());
        EXPECT_EQ ((int) generation().getProperty (IDs::bpm), 90);
        EXPECT_FALSE (project.getUndoManager().canUndo());

        // Alone, it applies nothing and leaves no step.
        const auto alone = applyAgentActions (project, { c.bad }, "Batch");
        // The error is filled when no action of the batch applied. In the mixed batch above it
        // stays empty and the reason shows only in skippedReasons.
        EXPECT_TRUE (alone.error.startsWith ("Nothing applied: ")) << alone.error;
        EXPECT_EQ (alone.appliedCount, 0);
        EXPECT_FALSE (project.getUndoManager().canUndo());
    }

    // A batch without actions is an error as well, not a silent success.
    EXPECT_FALSE (applyAgentActions (project, {}, "Empty").error.isEmpty());
}

TEST_F (AgentBatchTest, ActionsBeyondTheSixteenthAreSkippedWhileTheFirstSixteenApply)
{
    // Sixteen equal actions fill the limit. They all count as applied, though only the first one
    // changes the solo.
    std::vector<AgentAction> actions (16, action ("set_track_solo", R"({"track": 0, "solo": true})"));
    // This tool is not a supported one, yet the reason expected below is the batch limit: past the
    // sixteenth place, the position decides and not the tool.
    actions.push_back (action ("delete_project", "{}"));
    actions.push_back (action ("set_track_mute", R"({"track": 1, "muted": true})"));

    const auto outcome = applyAgentActions (project, actions, "Many");

    EXPECT_EQ (outcome.skippedReasons, juce::StringArray ("Batch limit (16) exceeded for delete_project",
                                                          "Batch limit (16) exceeded for set_track_mute"));
    EXPECT_EQ (outcome.appliedCount, 16);
    EXPECT_TRUE (Project::Track (track (0)).isSoloed());
    EXPECT_FALSE (Project::Track (track (1)).isMuted());
    // One undo clears the solo, so the sixteen actions share a single step.
    ASSERT_TRUE (project.getUndoManager().undo());
    EXPECT_FALSE (Project::Track (track (0)).isSoloed());
}

TEST_F (AgentBatchTest, EachToolWritesItsValueReadLenientlyAndClamped)
{
    // Starting points for the delta_db cases: track 1 is silent and track 2 is at full level, 1.0
    // or 0 dB.
    track (1).setProperty (IDs::volume, 0.0, nullptr);
    track (2).setProperty (IDs::volume, 1.0, nullptr);

    struct Case
    {
        const char* tool;
        const char* params;
        // A function rather than a value, because the property must be read after the batch has
        // run.
        std::function<juce::var()> read;
        juce::var expected;
    };
    // The inner lambdas capture the identifier by value, since they are called long after gen and
    // trk have returned.
    const auto gen = [this] (const juce::Identifier& id) { return [this, id] { return generation().getProperty (id); }; };
    const auto trk = [this] (int i, const juce::Identifier& id) { return [this, i, id] { return track (i).getProperty (id); }; };
    // Values outside a range move to its nearest end: a tempo of 300 becomes 240, and a null reads
    // as the lowest, 40. The key is trimmed and cut to 32 characters. Where two spellings are
    // given, volume_db wins over volume and muted over mute. Levels are 10^(dB/20): 20 dB is held
    // to 12, which gives 3.981, and -59.95 dB counts as silence. Silent track 1 raised by 6 dB
    // starts from -60 dB, or 0.001. A step of -30 dB is held to -24, which gives 10^-1.2.
    const Case cases[] = {
        { "set_bpm", R"({"bpm": 300})", gen (IDs::bpm), 240 },
        { "set_bpm", R"({"bpm": 12})", gen (IDs::bpm), 40 },
        { "set_bpm", R"({"bpm": 120.5})", gen (IDs::bpm), 121 },
        { "set_bpm", R"({"bpm": null})", gen (IDs::bpm), 40 },
        { "set_bpm", R"({"bpm": "96"})", gen (IDs::bpm), 96 },
        { " Set_BPM ", R"({"bpm": 100})", gen (IDs::bpm), 100 },
        { "set_key", R"({"key": "  A minor with a very long name that goes on and on  "})", gen (IDs::key),
          "A minor with a very long name th" },
        { "set_bars", R"({"bars": 64})", gen (IDs::bars), 32 },
        { "set_mastering_preset", R"({"preset": "Warm"})", gen (IDs::masteringPreset), "Warm" },
        { "set_track_volume", R"({"track": 0, "volume_db": -59.95})", trk (0, IDs::volume), 0.0 },
        { "set_track_volume", R"({"track": 0, "volume_db": 0, "volume": 2})", trk (0, IDs::volume), 1.0 },
        { "set_track_volume", R"({"track": 0, "volume_db": 20})", trk (0, IDs::volume), 3.9810717 },
        { "set_track_volume", R"({"track": 1, "delta_db": 6})", trk (1, IDs::volume), 0.001 * std::pow (10.0, 0.3) },
        { "set_track_volume", R"({"track": 2, "delta_db": -6})", trk (2, IDs::volume), 0.501187 },
        { "set_track_volume", R"({"track": 2, "delta_db": -30})", trk (2, IDs::volume), std::pow (10.0, -1.2) },
        { "set_track_pan", R"({"track": 0, "pan": 0.3})", trk (0, IDs::pan), (double) 0.3f },
        { "set_track_stereo_width", R"({"track": "1", "width": 5})", trk (1, IDs::stereoWidth), 2.0 },
        { "set_track_mute", R"({"track": 3, "muted": false, "mute": true})", trk (3, IDs::mute), false },
        { "set_track_solo", R"({"track": 3, "soloed": true})", trk (3, IDs::solo), true },
    };

    // Each case ends with an undo, so the next one starts from the seeded values. The step of -30
    // dB on track 2 starts from 1.0 again, not from the 0.501 left by the case before it.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.tool) + " " + c.params);
        const auto outcome = applyAgentActions (project, { action (c.tool, c.params) }, "One");
        ASSERT_TRUE (outcome.error.isEmpty()) << outcome.error;

        // The type of the expected value picks the comparison: doubles get a tolerance, while
        // whole numbers, flags and texts must match exactly.
        if (c.expected.isDouble())
            EXPECT_NEAR ((double) c.read(), (double) c.expected, 1.0e-5);
        else
            EXPECT_EQ (c.read(), c.expected);

        // A value that was already there records nothing to undo.
        undoLastAgentBatch (project.getUndoManager());
        // The result of the undo above is not checked, because a case may set what was already
        // there. Either way, nothing may be left in the history.
        EXPECT_FALSE (project.getUndoManager().canUndo());
    }
}

TEST_F (AgentBatchTest, StepsOnOneTrackAddUpAndOneUndoTakesThemAllBack)
{
    // Full level, set outside the history, so the sum below starts from 0 dB.
    track (0).setProperty (IDs::volume, 1.0, nullptr);
    const auto outcome = applyAgentActions (project,
                                            { action ("set_track_volume", R"({"track": 0, "delta_db": -6})"),
                                              action ("set_track_volume", R"({"track": 0, "delta_db": -6})"),
                                              action ("set_bpm", R"({"bpm": 100})"),
                                              action ("set_bpm", R"({"bpm": 110})") },
                                            "Quieter");

    EXPECT_EQ (outcome.appliedCount, 4);
    EXPECT_EQ (outcome.tempo, 110) << "the last tempo of a batch wins";
    // Two steps of -6 dB make -12 dB, and 10^(-12/20) is 10^-0.6, about 0.251. Had the second step
    // started from the level before the batch, the result would be 0.501.
    EXPECT_NEAR ((double) track (0).getProperty (IDs::volume), std::pow (10.0, -0.6), 1.0e-4);

    ASSERT_TRUE (undoLastAgentBatch (project.getUndoManager()));
    // Compared without the tolerance used above: the undo puts the stored value back instead of
    // working out the steps in reverse.
    EXPECT_DOUBLE_EQ ((double) track (0).getProperty (IDs::volume), 1.0);
    EXPECT_EQ ((int) generation().getProperty (IDs::bpm), 90);
}

TEST_F (AgentBatchTest, NoteToolsEditEveryNoteOfTheTrackAndOnlyThose)
{
    auto notes = project.getTree().getChildWithName (IDs::NOTES);
    // Returns the node just added. A ValueTree is a handle to shared data, so the copies kept by
    // the test show later edits to the project.
    const auto note = [&notes] (int n, int velocity, double start, int channel)
    {
        notes.appendChild (Project::makeNoteNode (n, start, 1.0, velocity, channel), nullptr);
        return notes.getChild (notes.getNumChildren() - 1);
    };
    // The two notes on channel 0 lie near opposite ends of the pitch range, and one is very quiet,
    // so that limits show at both ends. The third is on channel 1, belongs to another track and
    // must not change.
    auto high = note (120, 4, 0.1, 0), low = note (1, 100, 0.2, 0), other = note (60, 100, 0.1, 1);

    struct Case
    {
        const char* tool;
        const char* params;
        juce::Identifier property;
        juce::var high, low;
    };
    // Pitches stay within 0 to 127: 120 + 12 gives 127, and 1 - 3 gives 0. With a factor given,
    // delta is ignored: 100 * 0.1 is 10, and 4 * 0.1 is raised to 1. Alone, a delta of -100 is
    // held to -64, so 100 becomes 36. The default grid is 0.25 beats: 0.1 moves to 0.0 and 0.2 to
    // 0.25. At strength 0.5 they go only halfway, to 0.05 and 0.225.
    const Case cases[] = {
        { "transpose_track_notes", R"({"track": 0, "semitones": 12})", IDs::n, 127, 13 },
        { "transpose_track_notes", R"({"track": 0, "semitones": -3})", IDs::n, 117, 0 },
        { "scale_track_velocity", R"({"track": 0, "factor": 0.1, "delta": 50})", IDs::v, 1, 10 },
        { "scale_track_velocity", R"({"track": 0, "delta": -100})", IDs::v, 1, 36 },
        { "quantize_track_notes", R"({"track": 0})", IDs::s, 0.0, 0.25 },
        { "quantize_track_notes", R"({"track": 0, "grid_beats": 0.25, "strength": 0.5})", IDs::s, 0.05, 0.225 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.tool) + " " + c.params);
        const auto outcome = applyAgentActions (project, { action (c.tool, c.params) }, "Notes");
        ASSERT_TRUE (outcome.error.isEmpty()) << outcome.error;
        EXPECT_TRUE (outcome.notesChanged);
        EXPECT_NEAR ((double) high.getProperty (c.property), (double) c.high, 1.0e-9);
        EXPECT_NEAR ((double) low.getProperty (c.property), (double) c.low, 1.0e-9);
        EXPECT_EQ ((int) other.getProperty (IDs::n), 60);
        EXPECT_EQ ((int) other.getProperty (IDs::v), 100);
        // Undone after each case, so all the expected values count from the notes as first made.
        ASSERT_TRUE (undoLastAgentBatch (project.getUndoManager()));
    }

    auto audio = project.getTracks().addAudioTrack ("Vox", false);
    // Neither the params nor the target names a track, so the reason ends in empty brackets.
    const auto refused = applyAgentActions (project, { action ("transpose_track_notes", "{}") }, "Audio");
    EXPECT_EQ (refused.skippedReasons, juce::StringArray ("transpose_track_notes: track not found ()"));
    // The same action with the track's name as its target. Now the track is found, and it is
    // refused for being an audio track.
    AgentAction onAudio = action ("transpose_track_notes", "{}");
    onAudio.target = audio.getProperty (IDs::name).toString();
    EXPECT_EQ (applyAgentActions (project, { onAudio }, "Audio").skippedReasons,
               juce::StringArray ("transpose_track_notes: target track is an audio track"));
}

TEST_F (AgentBatchTest, EffectActionsFindTheUnitAndKeepTheOtherParameters)
{
    // The track at index 2 gets a name, so that its bus "track_2" can be reached in two ways: as
    // "drums", whatever the case of the letters, and as "2".
    Project::Track (track (2)).setName ("Drums", nullptr);
    juce::ValueTree bus (IDs::FX_BUS);
    bus.setProperty (IDs::bus, "track_2", nullptr);
    juce::ValueTree unit (IDs::FX_UNIT);
    unit.setProperty (IDs::type, "compressor", nullptr);
    // The key has a capital letter while the action asks for " ratio ", so the match must ignore
    // case and outer blanks. The second parameter is there to show that it survives the write.
    Project::writeFxParameters (unit, juce::JSON::parse (R"({"Ratio": 2, "attack": 5})"), nullptr);
    bus.appendChild (unit, nullptr);
    project.getTree().getChildWithName (IDs::FX_CHAINS).appendChild (bus, nullptr);

    // Both actions name the unit by a short form, "Comp" or "comp", of its type "compressor".
    const auto outcome = applyAgentActions (project,
                                            { action ("set_fx_param", R"({"bus": "drums", "fx": "Comp", "param": " ratio ", "value": 4})"),
                                              action ("set_fx_enabled", R"({"bus": "2", "fx": "comp", "enabled": false})") },
                                            "Glue");

    ASSERT_TRUE (outcome.error.isEmpty()) << outcome.error;
    EXPECT_TRUE (outcome.fxChanged);
    // The test's unit shares its data with the node in the project, so the batch's changes can be
    // read from it directly.
    EXPECT_FALSE ((bool) unit.getProperty (IDs::enabled));
    const auto parameters = Project::readFxParameters (unit);
    EXPECT_EQ ((double) parameters["Ratio"], 4.0);
    EXPECT_EQ ((double) parameters["attack"], 5.0);
    // The value must go to the key that was there, not to a second one in lower case beside it.
    EXPECT_FALSE (parameters.getDynamicObject()->hasProperty ("ratio"));

    ASSERT_TRUE (undoLastAgentBatch (project.getUndoManager()));
    // Comparing the JSON text covers the old value, the untouched parameter and the order of the
    // keys in one check.
    EXPECT_EQ (util::toJson (Project::readFxParameters (unit)), R"({"Ratio": 2, "attack": 5})");
}

TEST_F (AgentBatchTest, EverySupportedToolHasACheckThatAppliesItsWellFormedAction)
{
    // The note and effect tools need something to work on. This note starts at 0.1, off the grid,
    // so quantizing has something to move, and the unit below goes on the master bus, which the
    // effect cases reach without naming a bus.
    project.getTree().getChildWithName (IDs::NOTES).appendChild (Project::makeNoteNode (60, 0.1, 1.0, 90, 0), nullptr);
    juce::ValueTree bus (IDs::FX_BUS);
    bus.setProperty (IDs::bus, "master", nullptr);
    juce::ValueTree unit (IDs::FX_UNIT);
    unit.setProperty (IDs::type, "compressor", nullptr);
    Project::writeFxParameters (unit, juce::JSON::parse (R"({"ratio": 2})"), nullptr);
    bus.appendChild (unit, nullptr);
    project.getTree().getChildWithName (IDs::FX_CHAINS).appendChild (bus, nullptr);

    // A tool added to the list without a check that reads it fails here, as does one missing from this table.
    const std::pair<const char*, const char*> cases[] = {
        { "set_bpm", R"({"bpm": 100})" },
        { "set_key", R"({"key": "D minor"})" },
        { "set_genre", R"({"genre": "house"})" },
        { "set_bars", R"({"bars": 8})" },
        { "set_mastering_preset", R"({"preset": "Warm"})" },
        { "set_track_volume", R"({"track": 0, "volume_db": -6})" },
        { "set_track_pan", R"({"track": 0, "pan": 0.5})" },
        { "set_track_stereo_width", R"({"track": 0, "width": 1.5})" },
        { "set_track_mute", R"({"track": 0, "muted": true})" },
        { "set_track_solo", R"({"track": 0, "solo": true})" },
        { "set_fx_enabled", R"({"fx": "compressor", "enabled": false})" },
        { "set_fx_param", R"({"fx": "compressor", "param": "ratio", "value": 4})" },
        { "transpose_track_notes", R"({"track": 0, "semitones": 2})" },
        { "scale_track_velocity", R"({"track": 0, "factor": 0.5})" },
        { "quantize_track_notes", R"({"track": 0})" },
        { "sandbox_exec", R"({"script": "run();"})" },
    };

    juce::StringArray tested;

    for (const auto& [tool, params] : cases)
    {
        SCOPED_TRACE (tool);
        tested.add (tool);
        const auto outcome = applyAgentActions (project, { action (tool, params) }, "Each");
        EXPECT_EQ (outcome.appliedCount, 1);
        EXPECT_TRUE (outcome.skippedReasons.isEmpty()) << outcome.skippedReasons.joinIntoString ("; ");
        // The result is not checked, since the sandbox script leaves no undo step. For the other
        // tools the undo keeps one case from affecting the next.
        undoLastAgentBatch (project.getUndoManager());
    }

    // Both lists are sorted so that only their contents count. Equality works in both directions,
    // and a tool entered twice in the table would fail as well.
    auto supported = supportedAgentTools();
    supported.sort (false);
    tested.sort (false);
    EXPECT_EQ (supported, tested);
}

TEST_F (AgentBatchTest, ASandboxScriptAloneLeavesNoUndoStep)
{
    struct Case
    {
        const char* params;
        const char* target;
        const char* title;
        int timeout;
    };
    // The network policy is accepted with other letter case and outer blanks. The title comes from
    // the params or from the trimmed target, and is "Sandbox Script" when neither is given. The
    // timeout is a whole number of seconds from 1 to 30: 0 becomes 1, 45 becomes 30, 2.5 rounds to
    // 3, and 15 is used when none is given.
    const Case cases[] = {
        { R"({"script": "run();", "network": " Offline ", "timeout_s": 0})", "", "Sandbox Script", 1 },
        { R"({"script": "run();", "timeout_s": 45})", "  Beat maker ", "Beat maker", 30 },
        { R"({"script": "run();", "title": "T", "timeout_s": 2.5})", "", "T", 3 },
        { R"({"script": "run();"})", "", "Sandbox Script", 15 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.params);
        auto a = action ("sandbox_exec", c.params);
        a.target = c.target;
        const auto outcome = applyAgentActions (project, { a }, "Script");

        // The script counts as applied although the batch only hands it back in the outcome; the
        // project gets no change and so no undo step.
        EXPECT_EQ (outcome.appliedCount, 1);
        EXPECT_TRUE (outcome.sandboxRequested);
        EXPECT_EQ (outcome.sandboxScript, "run();");
        EXPECT_EQ (outcome.sandboxTitle, c.title);
        EXPECT_EQ (outcome.sandboxTimeoutSeconds, c.timeout);
        EXPECT_FALSE (project.getUndoManager().canUndo());
    }
}

TEST (AgentBatchWithAppState, AnUndoGivesTheStateItsSettingsBackAndWritesNothingTheProjectDidNotHold)
{
    testsupport::TempFolder temp;
    AppState appState (temp.getChildFile ("settings.xml"));
    auto& project = appState.getProjectState();
    project.resetToDefaultProject();
    appState.setBpm (100);
    // From here the tempo of 100 is held by the state alone and not by the project's tree. An undo
    // that merely restored the tree would have no tempo to give back.
    project.getTree().getChildWithName (IDs::GENERATION).removeAllProperties (nullptr); // settings never stored
    project.getUndoManager().clearUndoHistory();
    // Taken after all the preparation, as the text the tree must return to.
    const auto before = project.getTree().toXmlString();

    // The description is left empty, so the step must get the default name checked below.
    const auto outcome = applyAgentActions (appState,
                                            { action ("set_bpm", R"({"bpm": 96})"), action ("set_bars", R"({"bars": 16})") },
                                            {});
    ASSERT_TRUE (outcome.error.isEmpty()) << outcome.error;
    EXPECT_EQ (appState.getBpm(), 96);
    EXPECT_EQ (appState.getBars(), 16);
    EXPECT_EQ (project.getUndoManager().getUndoDescription(), agentDawActionsUndoName);
    const auto after = project.getTree().toXmlString();

    ASSERT_TRUE (undoLastAgentBatch (project.getUndoManager()));
    EXPECT_EQ (project.getTree().toXmlString(), before) << "the project is exactly as it was";
    // The state is brought in line with the project before it is read, after the undo here and
    // after the redo below.
    appState.syncFromProject();
    EXPECT_EQ (appState.getBpm(), 100) << "the state has the tempo it had before the batch";
    // The test never set the bars before the batch, so this is the value the state had by itself.
    EXPECT_EQ (appState.getBars(), 8);
    EXPECT_FALSE (project.getUndoManager().canUndo());

    // The redo must bring back the same tree as the batch did, and with it the new settings in the
    // state.
    ASSERT_TRUE (project.getUndoManager().redo());
    EXPECT_EQ (project.getTree().toXmlString(), after);
    appState.syncFromProject();
    EXPECT_EQ (appState.getBpm(), 96);
    EXPECT_EQ (appState.getBars(), 16);
}

TEST (AgentDawActionSummary, ShowsSixActionsAndCountsTheRest)
{
    std::vector<AgentAction> actions;

    // Seven actions, one more than are shown. The first has a summary and the second a target,
    // both with blanks to trim; the rest have only the tool name.
    for (int i = 0; i < 7; ++i)
    {
        AgentAction a;
        a.toolName = "set_track_mute";
        a.target = i == 1 ? " track_1 " : "";
        a.summary = i == 0 ? " Mute drums " : "";
        actions.push_back (a);
    }

    // Without actions there is no text at all, not an empty pair of brackets.
    EXPECT_EQ (summarizeAgentDawActions ({}), "");
    // A summary is shown by itself. Without one the tool name stands in, followed by the target in
    // brackets if there is one. Six of the seven are listed, which leaves "+1 more".
    EXPECT_EQ (summarizeAgentDawActions (actions),
               "[DAW Actions: Mute drums | set_track_mute (track_1) | set_track_mute | set_track_mute | "
               "set_track_mute | set_track_mute | +1 more]");
}

// A project that holds no generation settings: a batch makes their node only when an action writes
// it, and inside its own step, so that its undo leaves the tree exactly as it was.
TEST_F (AgentBatchTest, ABatchOnAProjectWithoutGenerationSettingsUndoesToTheSameTree)
{
    // One case for each side of the rule: the volume belongs to a track and must not bring the
    // settings node into being, while the tempo cannot be stored without it.
    const struct
    {
        const char* tool;
        const char* params;
        bool writesGeneration;
    } cases[] = {
        { "set_track_volume", R"({"track": 0, "volume": 0.4})", false },
        { "set_bpm", R"({"bpm": 96})", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.tool);
        // Each case starts over from the default project, and the node is then removed outside the
        // history, so no undo could bring it back.
        project.resetToDefaultProject();
        project.getTree().removeChild (project.getTree().getChildWithName (IDs::GENERATION), nullptr);
        project.getUndoManager().clearUndoHistory();
        const auto before = project.getTree().toXmlString();

        const auto outcome = applyAgentActions (project, { action (c.tool, c.params) }, "One change");
        ASSERT_TRUE (outcome.error.isEmpty()) << outcome.error;
        // Looked up without the fixture's generation(), which would create the node and spoil both
        // this check and the comparison of the trees.
        EXPECT_EQ (project.getTree().getChildWithName (IDs::GENERATION).isValid(), c.writesGeneration);
        const auto after = project.getTree().toXmlString();
        // Makes sure the batch did change the tree; otherwise the comparison after the undo would
        // prove nothing.
        ASSERT_NE (after, before);

        ASSERT_TRUE (undoLastAgentBatch (project.getUndoManager()));
        EXPECT_EQ (project.getTree().toXmlString(), before);

        // In the tempo case the redo must create the node again, along with its value.
        ASSERT_TRUE (project.getUndoManager().redo());
        EXPECT_EQ (project.getTree().toXmlString(), after);
    }
}
