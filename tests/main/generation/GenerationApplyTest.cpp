/*
 * Follows a generation result from the completion notice to the project, the engine and the
 * messages the user sees. The rig holds workflow, project, engine and a host that records what it
 * is told; requests are faked, so no backend takes part. A notice does not change the project
 * itself but posts an apply step, so tests run the message loop before they look. Cases cover
 * repeated, late, cancelled and failed results, regenerations, and applies that must wait for a
 * long MIDI read or for the default font.
 */
#include "GenerationFixtures.h"

#include "engine/slots/TrackInstrumentSlot.h"
#include "main/common/ProjectMetadata.h"
#include "main/generation/TaskStatusPoll.h"
#include "project/Identifiers.h"
#include "project/MidiImportJob.h"
#include "project/ProjectTree.h"
#include "project/Track.h"
#include "support/EngineRoad.h"
#include "support/PostedMessages.h"

#include <gtest/gtest.h>

using testsupport::runUntil;

namespace
{
namespace IDs = Project::IDs;

// Each part is a name, a MIDI channel and a program. The channel is also the engine slot, so Bass
// is found in slot 1 and Drums in slot 9.
const std::vector<testsupport::SongPart> fourParts {
    { "Drums", 9, 0 }, { "Bass", 1, 33 }, { "Keys", 2, 4 }, { "Lead", 3, 81 }
};

class GenerationApplyTest : public ::testing::Test
{
protected:
    GenerationApplyTest()
    {
        // The file's tempo of 85 is what the apply tests expect to find in the project afterwards.
        midi = testsupport::writeMidiSong (rig.output.getChildFile ("song.mid"), fourParts, 8, 85.0);
        master = testsupport::writeSineWav (rig.output.getChildFile ("song_master.wav"), 0.5f, 2.0);
    }

    /** A request in flight, as Generate leaves it, without a backend. */
    juce::String startRequest()
    {
        // The returned id has to go into the result as well, since a result is matched to its
        // request by it.
        const auto id = juce::Uuid().toString();
        rig.workflow.markRequestSent (id, true);
        rig.appState.setGenerating (true);
        return id;
    }

    // Builds a successful result by default; a test that needs a failure or a regeneration changes
    // the fields before handing it over. Without an audio path it is a MIDI-only result.
    GenerationResult resultFor (const juce::String& requestId, const juce::String& audio = {})
    {
        GenerationResult r;
        r.requestId = requestId;
        r.taskId = "task_" + requestId.substring (0, 4);
        r.success = true;
        r.midiPath = midi.getFullPathName();
        r.audioPath = audio;
        r.genre = "lofi";
        r.key = "A minor";
        r.duration = 22.6f;
        return r;
    }

    /** The completion notice and the apply step it posts; a result that is dropped posts nothing. */
    void complete (const GenerationResult& result, bool dropped = false)
    {
        // The counts are taken before the notice, so the wait below reacts to this result and not
        // to an earlier one. A success adds to the applied list, while a failure ends in a message
        // box.
        const auto applied = rig.host.applied.size();
        const auto boxes = rig.host.boxes.size();
        rig.workflow.generationCompleted (result);

        if (! dropped)
        {
            ASSERT_TRUE (runUntil ([&] { return rig.host.applied.size() > applied || rig.host.boxes.size() > boxes; }));
        }

        // Runs whatever is still queued. For a dropped result this gives an apply step posted by
        // mistake the chance to show up in the caller's checks.
        ASSERT_TRUE (testsupport::handlePostedMessages());
    }

    // The names come in mixer order, so comparing the list checks the order of the tracks as well
    // as their presence.
    juce::StringArray trackNames()
    {
        juce::StringArray names;

        for (const auto& t : rig.project().getMixerNode())
            if (t.hasType (IDs::TRACK))
                names.add (Project::Track (t).getName());

        return names;
    }

    testsupport::WorkflowRig rig;
    juce::File midi, master;
};
} // namespace

TEST_F (GenerationApplyTest, MasteredResultLoadsTheReferenceAndTheTracks)
{
    rig.workflow.setGenreId ("lofi");
    const auto id = startRequest();
    complete (resultFor (id, master.getFullPathName()));

    ASSERT_EQ (rig.host.applied.size(), 1u);
    // This text belongs to the completion notice and has already been replaced by the time the
    // apply step is done, so it is looked up in the host's history. The workflow itself holds the
    // final text.
    EXPECT_TRUE (rig.host.statuses.contains ("Generated backend mastered reference: song_master"));
    EXPECT_EQ (rig.workflow.getStatusText(), "Loaded backend mastered reference: song_master");
    EXPECT_EQ (rig.workflow.getGenerationState(), GenerationState::completed);

    const auto generation = rig.project().tree.getChildWithName (IDs::GENERATION);
    EXPECT_EQ (generation.getProperty (IDs::midiPath).toString(), midi.getFullPathName());
    EXPECT_EQ (generation.getProperty (IDs::audioPath).toString(), master.getFullPathName());
    EXPECT_FALSE (rig.appState.isGenerating());
    EXPECT_TRUE (rig.appState.hasProjectContent());

    ASSERT_EQ (rig.host.summaries.size(), 1u);
    EXPECT_EQ (juce::File (rig.host.summaries[0].audioPath).getFileName(), "song_master.wav");

    const auto& applied = rig.host.applied[0].second;
    EXPECT_TRUE (applied.masteredReferenceLoaded);
    EXPECT_EQ (applied.headerMode, "Backend mastered reference");
    // The tempo is taken from the MIDI file, not from what was asked for.
    EXPECT_EQ (applied.tempo, 85);
    EXPECT_EQ (rig.appState.getBpm(), 85);
    // The song was made at 85 although 90 was asked for: no edit of the tempo.
    EXPECT_EQ (rig.appState.renderedBpm, 85);
    EXPECT_FALSE (rig.appState.hasTempoMismatch());
    EXPECT_EQ (rig.appState.getKey(), "A minor");
    EXPECT_EQ (rig.workflow.getLastConcreteGenreId(), "lofi");

    // The project holds the song's tracks, each with the instrument of its program.
    EXPECT_EQ (trackNames(), juce::StringArray ({ "Drums", "Bass", "Keys", "Lead" }));
    EXPECT_TRUE (rig.engine.getPlayback().isAudioFileLoaded());
    EXPECT_TRUE (rig.engine.getMidiPlayer().isLoaded());
    EXPECT_EQ (rig.engine.getSlots().getTrackSlot (1)->getTrackName(), "Bass");

    for (const auto& track : rig.project().getMixerNode())
    {
        SCOPED_TRACE (Project::Track (track).getName());
        EXPECT_TRUE (Project::Track (track).getInstrumentId().startsWith ("gm_program:"));
        // The sends are only bounded here; their agreement with the slots is checked in the undo
        // and reopen test further down.
        const double send = track.getProperty (IDs::sendA);
        EXPECT_GE (send, 0.0);
        EXPECT_LE (send, 1.0);
    }

    EXPECT_FLOAT_EQ (rig.engine.getSends().getSendReverbRoomSize(), 0.58f);
    // The hold was on while the MIDI was replaced, and came off afterwards.
    EXPECT_EQ (rig.host.holds, (std::vector<bool> { true, false }));
    EXPECT_FALSE (rig.workflow.getResultApply().isMidiRefreshHeld());
}

TEST_F (GenerationApplyTest, StatusTellsWhichSoundTheUserHears)
{
    // Each row expects two texts: the first status, given with the completion notice, and the one
    // left after the apply step. With a missing master the notice still speaks of a mastered
    // reference, because an audio path was sent, and the apply step then corrects it. A folder at
    // that path exists but is no file, so it must read as missing too.
    struct Case
    {
        const char* name;
        juce::String audio, midiPath;
        const char* completionText;
        const char* finalText;
    };

    const auto missing = rig.output.getChildFile ("gone_master.wav").getFullPathName();
    const auto missingMidi = rig.output.getChildFile ("gone.mid").getFullPathName();
    const Case cases[] = {
        { "audio path names nothing", missing, midi.getFullPathName(), "Generation complete: backend mastered reference",
          "Backend mastered reference missing; using dry/unmastered MIDI preview/fallback (no live FX/mastering)" },
        { "audio path names a folder", rig.output.getFullPathName(), midi.getFullPathName(),
          "Generation complete: backend mastered reference",
          "Backend mastered reference missing; using dry/unmastered MIDI preview/fallback (no live FX/mastering)" },
        { "MIDI only", {}, midi.getFullPathName(),
          "Generated dry/unmastered MIDI preview/fallback: song (no live FX/mastering)",
          "Generated dry/unmastered MIDI preview/fallback: song (no live FX/mastering)" },
        { "MIDI only and missing", {}, missingMidi,
          "Generation complete: dry/unmastered MIDI preview/fallback (no live FX/mastering)",
          "Generation complete: dry/unmastered MIDI preview/fallback (no live FX/mastering)" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Emptied for each row, so the first entry below is this row's completion text.
        rig.host.statuses.clear();
        auto result = resultFor (startRequest(), c.audio);
        result.midiPath = c.midiPath;
        complete (result);

        EXPECT_EQ (rig.host.statuses[0], c.completionText);
        EXPECT_EQ (rig.workflow.getStatusText(), c.finalText);
        // Even a result whose MIDI file is missing reaches the host and ends the generation, so
        // the window is not left waiting.
        EXPECT_EQ (rig.host.applied.back().second.headerMode, "Dry MIDI fallback");
        EXPECT_FALSE (rig.appState.isGenerating());
    }
}

TEST_F (GenerationApplyTest, EachRequestIsAppliedOnceWhicheverWayItCame)
{
    const auto id = startRequest();
    // Ties the backend's task id to the request, which is what lets the poll reply further down
    // name the same generation.
    rig.workflow.generationAcknowledged (id, "task_1");
    const auto result = resultFor (id, master.getFullPathName());

    complete (result);
    // The same request id comes a second time and nothing may be posted for it, so the helper is
    // told not to wait for an outcome.
    complete (result, true);   // the task poll brings it again
    EXPECT_EQ (rig.host.applied.size(), 1u);
    EXPECT_EQ (rig.host.summaries.size(), 1u);

    // A poll that was on its way when the result came over OSC changes nothing.
    TaskPollReply late;
    // The reply carries the acknowledged task id and reports success, so the one reason to ignore
    // it is that the request has already been finished.
    late.taskId = "task_1";
    late.response = juce::JSON::parse (R"({"result": {"found": true, "status": "completed", "result": {"success": true}}})");
    rig.workflow.applyTaskPollReply (late);
    // The queue is run before counting, as an apply step posted by mistake would otherwise go
    // unnoticed.
    ASSERT_TRUE (testsupport::handlePostedMessages());
    EXPECT_EQ (rig.host.applied.size(), 1u);

    // A different result afterwards is applied in its turn.
    complete (resultFor (startRequest()));
    EXPECT_EQ (rig.host.applied.size(), 2u);
}

// A big song's MIDI is read on a worker with the window going on, and a song that comes after it
// waits behind it: the newest song is the one left in the project, whichever read ends first.
TEST_F (GenerationApplyTest, ABigSongIsReadOffTheMessageThreadAndTheNewestSongLandsLast)
{
    const auto big = testsupport::writeMidiSong (rig.output.getChildFile ("big.mid"),
                                                 { { "Pad", 4, 88 }, { "Choir", 5, 52 } }, 6000, 85.0);
    // The rest of the test means nothing unless this file is over the limit for a background read,
    // so its size is checked first.
    ASSERT_TRUE (Project::importsInBackground (big));

    auto first = resultFor (startRequest());
    first.midiPath = big.getFullPathName();
    // The notice is sent directly, because the helper would wait until the song was applied and
    // the moment to look at would be gone.
    rig.workflow.generationCompleted (first);

    // Posted after the completion's own step: it runs while the big file is still being read.
    bool later = false;
    juce::MessageManager::callAsync ([&later] { later = true; });
    ASSERT_TRUE (runUntil ([&] { return later; }));
    EXPECT_TRUE (rig.host.applied.empty());
    EXPECT_TRUE (rig.workflow.getResultApply().isReadingSong());

    // The small song read in place comes second and waits its turn.
    const auto second = resultFor (startRequest());
    rig.workflow.generationCompleted (second);
    // Waiting for both songs at once lets the order be checked from the list afterwards. The
    // timeout is long because the big file has to be read in full.
    ASSERT_TRUE (runUntil ([&] { return rig.host.applied.size() == 2; }, 30000));
    ASSERT_TRUE (testsupport::handlePostedMessages());

    EXPECT_EQ (rig.host.applied[0].first.midiPath, big.getFullPathName());
    EXPECT_EQ (rig.host.applied[1].first.requestId, second.requestId);
    EXPECT_FALSE (rig.workflow.getResultApply().isReadingSong());
    EXPECT_EQ (trackNames(), juce::StringArray ({ "Drums", "Bass", "Keys", "Lead" }));
    // Four parts with 8 times 4 notes each make 128. A larger number would mean notes of the big
    // song were left behind.
    EXPECT_EQ (rig.project().getTree().getChildWithName (IDs::NOTES).getNumChildren(), 4 * 8 * 4);
}

TEST_F (GenerationApplyTest, AFailedResultIsAnErrorNeverASong)
{
    const auto id = startRequest();
    // Both paths name real files, so nothing but the success flag can keep this result out of the
    // project.
    auto failed = resultFor (id, master.getFullPathName());
    failed.success = false;
    failed.errorCode = 507;
    failed.errorMessage = "Renderer ran out of memory";

    complete (failed);
    EXPECT_TRUE (rig.host.applied.empty());
    EXPECT_EQ (rig.host.boxTitles(), juce::StringArray ({ "Generation Error" }));
    EXPECT_EQ (rig.host.boxes[0].message, "Renderer ran out of memory");
    EXPECT_EQ (rig.workflow.getStatusText(), "Error: Renderer ran out of memory");
    EXPECT_EQ (rig.workflow.getGenerationState(), GenerationState::failed);
    EXPECT_FALSE (rig.appState.isGenerating());
    // The project must not point to files of a failed generation, even though the result named
    // them.
    EXPECT_TRUE (rig.project().tree.getChildWithName (IDs::GENERATION).getProperty (IDs::midiPath).toString().isEmpty());

    // Without a message it still reads as a failure.
    auto bare = resultFor (startRequest());
    bare.success = false;
    complete (bare);
    EXPECT_EQ (rig.host.boxes.back().message, "Generation failed");
}

TEST_F (GenerationApplyTest, ALateResultAfterCancelIsDiscarded)
{
    // A track of the user's own stands in the project, so a discarded result that still replaced
    // the tracks would be seen.
    rig.project().getTracks().addMidiTrack ("My Edit", "default_sine", true);
    const auto tracksBefore = trackNames();

    const auto id = startRequest();
    rig.workflow.cancelRequested();
    // The result answers the very request that was cancelled, and success does not save it: it is
    // dropped, with a status text as the one trace.
    complete (resultFor (id, master.getFullPathName()), true);

    EXPECT_TRUE (rig.host.applied.empty());
    EXPECT_EQ (rig.workflow.getStatusText(), "Cancelled generation finished - result discarded");
    EXPECT_EQ (trackNames(), tracksBefore);
    EXPECT_FALSE (rig.engine.getPlayback().isAudioFileLoaded());

    // One without an id, while cancelled, goes the same way.
    complete (resultFor ({}), true);
    EXPECT_TRUE (rig.host.applied.empty());

    // The next Generate's result is applied again.
    complete (resultFor (startRequest()));
    // The cancelled state must end with the next request, or all later songs would be thrown away.
    EXPECT_EQ (rig.host.applied.size(), 1u);
}

TEST_F (GenerationApplyTest, RegenerationReportsTheRepairedBars)
{
    struct Case
    {
        int changed;
        const char* label;
        const char* message;
    };

    // The count is worded for one note and for several, and left out altogether when it is 0, so
    // neither text speaks of zero notes.
    const Case cases[] = {
        { 12, "REPAIRED BARS 5-8 [Bass, Keys]: 12 notes updated", "Regenerated bars 5-8 [Bass, Keys] (12 notes updated) cleanly!" },
        { 1, "REPAIRED BARS 5-8 [Bass, Keys]: 1 note updated", "Regenerated bars 5-8 [Bass, Keys] (1 note updated) cleanly!" },
        { 0, "REPAIRED BARS 5-8 [Bass, Keys]", "Regenerated bars 5-8 [Bass, Keys] cleanly!" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.changed);
        const auto id = startRequest();
        auto& regeneration = rig.workflow.getRegeneration();
        regeneration.inFlight = true;
        // The pending range counts from zero and leaves out its end: 4 to 8 covers four bars,
        // which the user reads as bars 5-8.
        regeneration.pendingStartBar = 4;
        regeneration.pendingEndBar = 8;
        regeneration.pendingTracks = { "Bass", "Keys" };

        auto result = resultFor (id);
        result.isRegeneration = true;
        result.changedNoteCount = c.changed;
        complete (result);

        ASSERT_FALSE (rig.host.applied.empty());
        const auto& applied = rig.host.applied.back().second;
        EXPECT_TRUE (applied.regeneration);
        EXPECT_EQ (applied.repairedBarsLabel, c.label);
        EXPECT_EQ (applied.regenerationMessage, c.message);
        // The pending state is cleared once the result is applied; otherwise the next song would
        // be taken for a repair of these bars.
        EXPECT_FALSE (rig.workflow.getRegeneration().inFlight);
        EXPECT_TRUE (rig.workflow.getRegeneration().pendingTracks.isEmpty());
    }
}

TEST_F (GenerationApplyTest, ARegenerationKeepsTheMixOfTracksItFindsByName)
{
    // An ordinary song comes first, so that the regeneration finds tracks of the same names with a
    // mix to keep.
    complete (resultFor (startRequest()));
    auto bass = rig.project().getTracks().getTrack (1);
    ASSERT_EQ (Project::Track (bass).getName(), "Bass");
    bass.setProperty (IDs::volume, 0.3, nullptr);
    bass.setProperty (IDs::mute, true, nullptr);
    // Keys is muted like Bass but is not in the list of regenerated tracks, so it shows that the
    // unmuting is limited to repaired ones.
    rig.project().getTracks().getTrack (2).setProperty (IDs::mute, true, nullptr);

    const auto id = startRequest();
    rig.workflow.getRegeneration().inFlight = true;
    auto result = resultFor (id);
    result.isRegeneration = true;
    result.regeneratedTracks = { "Bass" };
    complete (result);

    // The tracks are fetched again from the project, because applying the new MIDI may have put
    // other trees in place of the ones changed above.
    const Project::Track bassAfter (rig.project().getTracks().getTrack (1));
    EXPECT_NEAR (bassAfter.getVolume(), 0.3, 1.0e-6);
    EXPECT_FALSE (bassAfter.isMuted());   // a repaired track that ended muted is heard again
    EXPECT_TRUE (Project::Track (rig.project().getTracks().getTrack (2)).isMuted());
    // Unmuting changes something the user had set, so the message has to name the track it was
    // done to.
    EXPECT_TRUE (rig.host.applied.back().second.regenerationMessage.endsWith (" (unmuted repaired MIDI track: Bass)"));
}

TEST_F (GenerationApplyTest, NoSummaryWhenTheOverlayWasInTheBackground)
{
    rig.host.overlayInBackground = true;
    complete (resultFor (startRequest()));
    // The song itself is applied as usual; just the summary is held back.
    EXPECT_EQ (rig.host.applied.size(), 1u);
    EXPECT_TRUE (rig.host.summaries.empty());
}

TEST_F (GenerationApplyTest, OneGenerationEndsOnceWhenErrorsComeInARow)
{
    startRequest();
    rig.workflow.backendErrorReceived (201, "Generation timed out (server stopped responding)");
    // The first error has already ended the generation, so the second opens no box of its own and
    // is gathered by the host. The box keeps the first message.
    rig.workflow.backendErrorReceived (500, "Worker crashed");
    ASSERT_TRUE (testsupport::handlePostedMessages());

    EXPECT_EQ (rig.host.boxTitles(), juce::StringArray ({ "Generation Error" }));
    EXPECT_EQ (rig.host.gatheredErrors, juce::StringArray ({ "Worker crashed" }));
    EXPECT_EQ (rig.host.boxes[0].message, "Generation timed out (server stopped responding)");
    EXPECT_FALSE (rig.appState.isGenerating());
}

// A result that lists no instruments of its own takes them from the metadata beside its MIDI file.
TEST_F (GenerationApplyTest, AResultWithoutInstrumentsTakesThemFromTheProjectMetadata)
{
    // The lookup has to be set before the result arrives, since the apply step asks it for the
    // entry belonging to the MIDI path.
    rig.engineSync.setProjectMetadataLookup (readProjectMetadataEntryForPath);
    // The file lies in the same folder as the song, and its MIDI entry is the bare name
    // "song.mid". Its one instrument has the category "bass", which is expected to end up on the
    // track named Bass.
    rig.output.getChildFile ("project_metadata.json").replaceWithText (R"({"current": {"prompt": "lofi",
        "parsed": {"genre": "lofi"},
        "outputs": {"midi": "song.mid", "renderer_path": "/r/fluid_renderer",
                    "instruments_used": [{"category": "bass", "path": "sf2:/kits/bass.sf2"}]}}})");

    const auto id = startRequest();
    auto result = resultFor (id);
    // An empty list, not an absent value: the result says it used no instruments, and that too
    // must lead to the metadata.
    result.instrumentsUsed = juce::var (juce::Array<juce::var>());
    complete (result);

    // Stays empty if no track is called Bass; the check below then fails and prints the names that
    // were found.
    juce::String bassId;

    for (const auto& t : rig.project().getMixerNode())
        if (t.hasType (IDs::TRACK) && Project::Track (t).getName() == "Bass")
            bassId = Project::Track (t).getInstrumentId();

    EXPECT_EQ (bassId, "sf2:/kits/bass.sf2") << trackNames().joinIntoString (", ");

    // Without a metadata file the tracks keep what the MIDI file gave them.
    rig.output.getChildFile ("project_metadata.json").deleteFile();
    complete (resultFor (startRequest()));

    for (const auto& t : rig.project().getMixerNode())
    {
        if (t.hasType (IDs::TRACK) && Project::Track (t).getName() == "Bass")
        {
            EXPECT_NE (Project::Track (t).getInstrumentId(), "sf2:/kits/bass.sf2");
        }
    }
}

// The song's send reverb and sends reach the engine only through the tree, so that what plays
// is what an undo gives back and what a reopened copy plays.
TEST_F (GenerationApplyTest, TheSongsSendsPlayAsTheTreeHoldsThemAfterUndoAndReopen)
{
    // Takes project and engine as arguments, so the same check serves the live pair and the
    // reopened one. Audio tracks are passed over because they have no MIDI slot.
    const auto expectEngineFollowsTree = [] (Project::ProjectState& project, hxv::AudioEngine& engine)
    {
        EXPECT_FLOAT_EQ (engine.getSends().getSendReverbRoomSize(), project.getMixer().getSendReverbRoomSize (-1.0f));
        EXPECT_FLOAT_EQ (engine.getSends().getSendReverbDamping(), project.getMixer().getSendReverbDamping (-1.0f));

        for (const auto& node : project.getMixerNode())
        {
            if (! node.hasType (IDs::TRACK) || Project::isAudioTrack (node))
                continue;

            SCOPED_TRACE (Project::Track (node).getName());
            const auto* slot = engine.getSlots().getTrackSlot (Project::trackEngineSlot (node));
            ASSERT_NE (slot, nullptr);
            // The tree holds the send as a double and the slot as a float, so the value is
            // narrowed in the same way before the two are compared.
            EXPECT_FLOAT_EQ (slot->getSendALevel(), (float) (double) node.getProperty (IDs::sendA));
        }
    };

    struct Case
    {
        const char* genre;
        float roomSize;
    };

    // The second song's genre gives another room and other sends than the first's.
    for (const auto& c : { Case { "lofi", 0.58f }, Case { "cinematic", 0.78f } })
    {
        SCOPED_TRACE (c.genre);
        auto result = resultFor (startRequest(), master.getFullPathName());
        result.genre = c.genre;
        complete (result);

        auto& project = rig.project();
        ASSERT_FLOAT_EQ (project.getMixer().getSendReverbRoomSize (-1.0f), c.roomSize);
        expectEngineFollowsTree (project, rig.engine);

        auto bass = project.getTracks().getTrack (1);
        ASSERT_EQ (Project::Track (bass).getName(), "Bass");
        // Copied out as a plain number before the edit, since the track handle itself would show
        // the new value afterwards.
        const double generated = bass.getProperty (IDs::sendA);
        EXPECT_GT (generated, 0.0);

        // Starts a new undo step. Without it the undo below could take back more than this one
        // edit, up to the song that was just applied.
        project.getUndoManager().beginNewTransaction();
        project.getMixer().setTrackSend (1, 0, 0.05f);
        // No sync is called between the edit and this check: the change of the tree alone has to
        // move the slot.
        EXPECT_FLOAT_EQ (rig.engine.getSlots().getTrackSlot (Project::trackEngineSlot (bass))->getSendALevel(), 0.05f);
        ASSERT_TRUE (project.getUndoManager().undo());
        EXPECT_DOUBLE_EQ ((double) bass.getProperty (IDs::sendA), generated);
        expectEngineFollowsTree (project, rig.engine);

        // A fresh engine that opens the saved copy plays the same room and sends.
        const auto file = rig.temp.getChildFile (juce::String (c.genre) + ".hxv");
        ASSERT_TRUE (project.getFile().saveToFile (file));

        Project::ProjectState reopened;
        hxv::AudioEngine freshEngine;
        // The connection must stand before the file is loaded, because the load reaches the fresh
        // engine through it. Declared last, it is also destroyed before the project and engine it
        // joins.
        testsupport::EngineRoad road { reopened, freshEngine };
        ASSERT_TRUE (reopened.getFile().loadFromFile (file));
        expectEngineFollowsTree (reopened, freshEngine);
        EXPECT_FLOAT_EQ (freshEngine.getSends().getSendReverbRoomSize(), rig.engine.getSends().getSendReverbRoomSize());
        EXPECT_FLOAT_EQ (freshEngine.getSends().getSendReverbDamping(), rig.engine.getSends().getSendReverbDamping());
    }
}

TEST_F (GenerationApplyTest, AResultArrivingWhileTheFontLoadsWaitsForItWithTheMessageLoopRunning)
{
    if (hxv::findDefaultSoundFontFile() == juce::File())
        GTEST_SKIP() << "no General MIDI font on this machine";

    // The font's read holds until the test lets it go, as a big font's read takes seconds.
    auto release = std::make_shared<std::atomic<bool>> (false);
    rig.engine.getInstruments().setDefaultSoundFontReader (
        [release] (hxv::SoundFontPlayer& player, const juce::String& path, const std::atomic<bool>& exitFlag)
        {
            // Three things end the wait: the test's release, the engine's exit flag, and a limit
            // of two minutes, so a failed check cannot leave the reading thread stuck.
            const auto deadline = juce::Time::getMillisecondCounterHiRes() + 120000.0;

            while (! release->load() && ! exitFlag.load() && juce::Time::getMillisecondCounterHiRes() < deadline)
                juce::Thread::sleep (2);

            // The exit flag is handed on, so the real read can be stopped as well as the wait
            // before it.
            return player.loadFromFile (path, &exitFlag);
        });
    // The reader has to be in place before this call, or the load would start with the ordinary
    // one and not be held.
    rig.engine.getInstruments().startDefaultSoundFontLoad();

    const auto id = startRequest();
    // The helper is not used here, as it would wait for an outcome that cannot come while the font
    // is held.
    rig.workflow.generationCompleted (resultFor (id));

    // The apply step and a message posted after it both run while the font is still held.
    EXPECT_TRUE (testsupport::handlePostedMessages());
    // The queue was emptied with the font still held, so the apply step went into waiting without
    // blocking the message thread.
    EXPECT_FALSE (release->load());
    EXPECT_TRUE (rig.workflow.getResultApply().isWaitingForSoundFont());
    EXPECT_TRUE (rig.host.applied.empty());

    // Once the font is in, the song lands as it would have, every track on its General MIDI program.
    release->store (true);
    // Nothing here sends the result again: the waiting song has to be taken up by itself once the
    // font is in.
    ASSERT_TRUE (runUntil ([&] { return ! rig.host.applied.empty(); }, 20000));
    EXPECT_FALSE (rig.workflow.getResultApply().isWaitingForSoundFont());
    EXPECT_TRUE (rig.engine.getInstruments().isDefaultSoundFontLoaded());
    EXPECT_EQ (trackNames(), juce::StringArray ({ "Drums", "Bass", "Keys", "Lead" }));
    EXPECT_EQ (rig.host.summaries.size(), 1u);
    EXPECT_FALSE (rig.appState.isGenerating());

    // The slots are the channels of the four parts. Each must play from the font, not from a
    // fallback chosen while it was still loading.
    for (const int slot : { 1, 2, 3, 9 })
    {
        SCOPED_TRACE (slot);
        ASSERT_NE (rig.engine.getSlots().getTrackSlot (slot), nullptr);
        EXPECT_EQ (rig.engine.getSlots().getTrackSlot (slot)->getInstrumentKind(), hxv::InstrumentKind::soundFont);
    }
}
