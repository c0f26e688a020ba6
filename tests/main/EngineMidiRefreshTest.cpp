/*
 * Checks that note edits reach the engine as a rebuilt MIDI song, once per burst and at the right
 * moment. The first tests count rebuilds through a callback while edits are scheduled, recorded
 * over, held or outlived. The later ones wire a project, a follower and a refresh to a real
 * engine, make an edit, let the posted rebuild run, and compare the engine's player with a fresh
 * player that loaded the whole built file. That comparison shows that merging one track gives the
 * same events as building everything. Rebuilds are posted, so a test must run the message loop
 * before it looks at the result.
 */
#include "main/EngineMidiRefresh.h"

#include "engine/AudioEngine.h"
#include "engine/EngineTestSupport.h"
#include "main/common/ProjectEngineFollower.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "project/ProjectTree.h"
#include "support/PostedMessages.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

namespace
{
// Gives the refresh a callback that counts rebuilds and the notes in each file. The refresh keeps
// using the project, the engine and the counters, so it is declared after them and destroyed
// before them.
class EngineMidiRefreshTest : public ::testing::Test
{
protected:
    void SetUp() override { enginetest::prepareHeadless (engine); }

    Project::ProjectState project;
    hxv::AudioEngine engine;
    int rebuilds = 0;
    // Stays at -1 until a file arrives, which tells no rebuild apart from a rebuild of an empty
    // song.
    int lastNoteCount = -1;
    EngineMidiRefresh refresh{ project,
                               engine,
                               [this] (const juce::MidiFile& file)
                               {
                                   ++rebuilds;
                                   lastNoteCount = 0;

                                   for (int t = 0; t < file.getNumTracks(); ++t)
                                       for (const auto* e : *file.getTrack (t))
                                           lastNoteCount += e->message.isNoteOn() ? 1 : 0;
                               } };
};
} // namespace

TEST_F (EngineMidiRefreshTest, ABurstOfEditsCostsOneRebuild)
{
    project.getUndoManager().beginNewTransaction ("Add Notes");

    for (int i = 0; i < 20; ++i)
    {
        // The notes start half a beat apart, from beat 0 to 9.5, so all twenty are separate
        // note-ons in the file.
        project.getNotes().addNote (60 + i % 12, i * 0.5, 0.25, 100, 0);
        refresh.schedule();
    }

    EXPECT_TRUE (refresh.isPosted());
    EXPECT_EQ (rebuilds, 0); // posted, not run inside the edit

    ASSERT_TRUE (testsupport::runUntil ([&] { return rebuilds > 0; }));
    // Whatever else was posted by then has run too: still one.
    ASSERT_TRUE (testsupport::handlePostedMessages());
    EXPECT_EQ (rebuilds, 1);
    EXPECT_EQ (lastNoteCount, 20);
    EXPECT_FALSE (refresh.isPosted());
}

TEST_F (EngineMidiRefreshTest, WaitsForTheEndOfAMidiRecordingPass)
{
    // Record mode and a running transport together make a recording pass. The posted rebuild then
    // finds the pass under way and stays pending instead of replacing the song being played.
    engine.getPlayback().setMidiRecordMode (true);
    engine.getPlayback().play();
    ASSERT_TRUE (engine.getTransport().isRunning());

    project.getNotes().addNote (64, 0.0, 1.0, 90, 0);
    refresh.schedule();
    ASSERT_TRUE (testsupport::handlePostedMessages());
    EXPECT_EQ (rebuilds, 0);
    EXPECT_TRUE (refresh.isPending());

    engine.getPlayback().stop();
    // Runs the waiting rebuild at once: the count is already 1 with no message handled in between.
    // The playback has to be stopped first, as the pass would otherwise still hold it back.
    refresh.refreshIfPending();
    EXPECT_EQ (rebuilds, 1);
    EXPECT_FALSE (refresh.isPending());

    // Nothing waits any more.
    refresh.refreshIfPending();
    EXPECT_EQ (rebuilds, 1);
}

TEST_F (EngineMidiRefreshTest, AHeldRefreshBuildsNothing)
{
    refresh.setHeld (true);
    // While held, a request does not even post a message, which is why isPosted stays false below.
    refresh.schedule();
    ASSERT_TRUE (testsupport::handlePostedMessages());
    EXPECT_EQ (rebuilds, 0);
    EXPECT_FALSE (refresh.isPosted());

    // A rebuild posted before the hold began is dropped when it runs.
    refresh.setHeld (false);
    refresh.schedule();
    refresh.setHeld (true);
    ASSERT_TRUE (testsupport::handlePostedMessages());
    EXPECT_EQ (rebuilds, 0);
}

TEST (EngineMidiRefreshLifetime, APostedRebuildOutlivedByNothing)
{
    Project::ProjectState project;
    hxv::AudioEngine engine;
    int rebuilds = 0;

    {
        // The inner scope destroys the refresh while its rebuild is still in the message queue.
        // The message must then do nothing, since its project, engine and callback were reached
        // through the refresh.
        EngineMidiRefresh refresh (project, engine, [&] (const juce::MidiFile&) { ++rebuilds; });
        refresh.schedule();
    }

    ASSERT_TRUE (testsupport::handlePostedMessages());
    EXPECT_EQ (rebuilds, 0);
}

//==============================================================================
namespace
{
namespace IDs = Project::IDs;

/** The window's road for notes: the follower's note changes into the refresh. */
struct NotesRoad : ProjectEngineFollower::Host
{
    // Holds a reference, so the refresh must outlive the road.
    explicit NotesRoad (EngineMidiRefresh& r) : refresh (r) {}

    void notesChanged() override { refresh.schedule(); }
    // Names the changed track, which lets the rebuild merge that track alone; notesChanged above
    // gives no track and asks for the song as a whole.
    void trackNotesChanged (int track) override { refresh.scheduleTrack (track); }
    void projectTempoChanged() override {}

    EngineMidiRefresh& refresh;
};

/** Each event as text: its time to the last bit, then its bytes (a meta event by its type). */
std::vector<std::string> describe (const hxv::MidiSequencePlayer& player)
{
    std::vector<std::string> lines;

    for (const auto* holder : player.copyEvents())
    {
        const auto& m = holder->message;
        const double time = m.getTimeStamp();
        juce::uint64 bits = 0;
        // Copies the bits of the double so that times are compared exactly, without rounding: 0.5
        // becomes 3fe0000000000000, and a difference in the last bit changes the text.
        std::memcpy (&bits, &time, sizeof (bits));

        juce::String line = juce::String::toHexString ((juce::int64) bits) + " ";
        // A note-on reads like "90 3c 64". A meta event gives its type alone, so a tempo event
        // reads "meta 81" and its value is not compared here; expectPlaysItsBuiltFile compares the
        // tempo separately.
        line << (m.isMetaEvent() ? "meta " + juce::String (m.getMetaEventType())
                                 : juce::String::toHexString (m.getRawData(), m.getRawDataSize()));
        lines.push_back (line.toStdString());
    }

    return lines;
}

// Sets every property whatever the type, so callers pass 0 for a controller that does not apply.
// No undo manager is given, which keeps the song's setup out of the undo history.
juce::ValueTree midiEvent (const juce::String& type, int track, double beat, int controller, int value)
{
    juce::ValueTree event (IDs::MIDI_EVENT);
    event.setProperty (IDs::eventType, type, nullptr);
    event.setProperty (IDs::c, track, nullptr);
    event.setProperty (IDs::s, beat, nullptr);
    event.setProperty (IDs::controller, controller, nullptr);
    event.setProperty (IDs::value, value, nullptr);
    return event;
}

/** Twenty tracks that share the sixteen channels, with a drum track, programs, a drum kit off the
    drum channel, a muted clip, controllers and pitch, and notes that start, end and meet on the
    same ticks across tracks; with takes, each track is a file track of its own. */
void makeCrowdedSong (Project::ProjectState& project, bool withTakes)
{
    project.resetToDefaultProject();
    auto mixer = project.getMixerNode();

    // The default project supplies tracks 0 to 3, and these sixteen bring the total to twenty.
    for (int t = 4; t < 20; ++t)
    {
        juce::ValueTree track (IDs::TRACK);
        track.setProperty (IDs::index, t, nullptr);
        // Track 6 is a drum track by its name, and track 8 by its instrument.
        track.setProperty (IDs::name, t == 6 ? juce::String ("Drums") : "Part " + juce::String (t), nullptr);
        track.setProperty (IDs::instrumentId, t == 8 ? juce::String ("midi:drums") : juce::String ("default_sine"), nullptr);

        if (t == 7 || t == 8)
            track.setProperty (IDs::midiProgram, t == 7 ? 33 : 5, nullptr);

        mixer.appendChild (track, nullptr);
    }

    juce::ValueTree clips (IDs::MIDI_CLIPS);
    for (int c = 0; c < 2; ++c)
    {
        // Clip c0 covers beats 0 to 4 and is heard; c1 covers beats 4 to 8 and is muted.
        juce::ValueTree clip (IDs::MIDI_CLIP);
        clip.setProperty (IDs::clipId, "c" + juce::String (c), nullptr);
        clip.setProperty (IDs::startBeats, c * 4.0, nullptr);
        clip.setProperty (IDs::endBeats, c * 4.0 + 4.0, nullptr);
        clip.setProperty (IDs::clipMuted, c == 1, nullptr);
        clips.appendChild (clip, nullptr);
    }
    project.getTracks().getTrack (2).appendChild (clips, nullptr);

    auto events = project.getTree().getChildWithName (IDs::MIDI_EVENTS);
    // This must stay the first event: the controller case of the test below changes child 0.
    events.appendChild (midiEvent ("cc", 1, 0.0, 7, 90), nullptr);
    events.appendChild (midiEvent ("cc", 7, 0.0, 0, 1), nullptr);
    events.appendChild (midiEvent ("programChange", 7, 0.0, 0, 40), nullptr);
    events.appendChild (midiEvent ("pitchWheel", 5, 1.0, 0, 9000), nullptr);
    events.appendChild (midiEvent ("cc", 12, 2.0, 11, 64), nullptr);

    auto notes = project.getTree().getChildWithName (IDs::NOTES);
    // Steps on the outside and tracks on the inside put the note of step k and track t at child k
    // * 20 + t, which noteOf relies on.
    for (int k = 0; k < 12; ++k)
        for (int t = 0; t < 20; ++t)
        {
            // Each note lasts as long as the step, so it ends on the tick where the track's next
            // one starts. Pitches repeat between tracks: tracks 5 and 13 both get 48 + 15 = 63 at
            // step 0.
            auto note = Project::makeNoteNode (48 + (t * 3 + k) % 24, k * 0.5, 0.5, 60 + t, t);
            // Steps 0 to 7 start before beat 4 and belong to c0; steps 8 to 11 start at beats 4 to
            // 5.5 and belong to the muted c1.
            if (t == 2)
                note.setProperty (IDs::clipId, k < 8 ? "c0" : "c1", nullptr);
            notes.appendChild (note, nullptr);
        }
    notes.appendChild (Project::makeNoteNode (70, 1.0, 1.0, 90, 25), nullptr); // a track the mixer lacks

    if (withTakes)
        project.getTakes().getMap()[3] = Project::TrackTakes {};

    // The undo cases must take back the test's own edits and not reach into the setup.
    project.getUndoManager().clearUndoHistory();
}

// Runs a crowded song through a real engine, with the parameter choosing whether the song has
// takes. Edits go from the project through the follower and the road into the refresh, the same
// way for each case.
class SongTrackByTrackTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        enginetest::prepareHeadless (engine);
        makeCrowdedSong (project, GetParam());
        // The first rebuild takes the whole song and gives the later merges something to merge
        // into.
        refresh.schedule();
        settle();
    }

    // Runs the message loop until no rebuild is posted. Comparing before this would look at the
    // song from before the edit.
    void settle() { ASSERT_TRUE (testsupport::runUntil ([this] { return ! refresh.isPosted(); }, 30000)); }

    juce::ValueTree noteOf (int track, int step)
    {
        // Track 11 at step 4 is child 91. This holds only while no earlier note has been removed,
        // since a removal shifts those after it; firstNoteOf searches instead.
        return project.getTree().getChildWithName (IDs::NOTES).getChild (step * 20 + track);
    }

    // Returns an invalid tree when the track has no notes.
    juce::ValueTree firstNoteOf (int track)
    {
        for (const auto& note : project.getTree().getChildWithName (IDs::NOTES))
            if ((int) note.getProperty (IDs::c) == track)
                return note;

        return {};
    }

    void edit (const char* name, std::function<void()> change)
    {
        // Each case gets its own transaction, so one undo takes back one case. JUCE opens the
        // transaction with the first action performed, so the cases that call undo or redo leave
        // no empty one behind.
        project.getUndoManager().beginNewTransaction (name);
        change();
    }

    /** The engine plays, event for event, what the song's built file plays in a fresh player. */
    void expectPlaysItsBuiltFile()
    {
        // A new player has no state from earlier songs, so an event, program or bank left over
        // from a merge shows up as a difference.
        hxv::MidiSequencePlayer reference;
        reference.loadMidiFile (project.getMidiFiles().buildMidiSequences());
        const auto& player = engine.getMidiPlayer();

        EXPECT_EQ (describe (player), describe (reference));
        EXPECT_EQ (player.getLengthSeconds(), reference.getLengthSeconds());
        EXPECT_EQ (player.getNumEvents(), reference.getNumEvents());
        EXPECT_EQ (player.getNumTracks(), reference.getNumTracks());
        EXPECT_EQ (player.getBpm(), reference.getBpm());

        // Several tracks share a channel, so a merge of one track must still arrive at the program
        // and bank that the whole song gives that channel.
        for (int channel = 0; channel < 16; ++channel)
        {
            EXPECT_EQ (player.getChannelProgram (channel), reference.getChannelProgram (channel)) << channel;
            EXPECT_EQ (player.getChannelBank (channel), reference.getChannelBank (channel)) << channel;
        }
    }

    Project::ProjectState project;
    hxv::AudioEngine engine;
    EngineMidiRefresh refresh { project, engine };
    NotesRoad road { refresh };
    // Declared last because it refers to the other members: it is destroyed first and cannot call
    // into a refresh that has gone.
    ProjectEngineFollower follower { project, engine, road };
};
} // namespace

// An edit of one track's notes rebuilds that track and merges it into the rest; whatever else
// changed in the same burst is taken too, and an edit that touches the song's layout rebuilds it
// whole. Each way, the engine plays exactly what the song's file plays.
TEST_P (SongTrackByTrackTest, EveryEditPlaysWhatTheBuiltFilePlays)
{
    auto& undo = project.getUndoManager();
    expectPlaysItsBuiltFile();

    const struct
    {
        const char* name;
        std::function<void()> change;
        // Whether the rebuild must take the whole song (true) or may merge the changed tracks
        // (false). Both must play the same, so this is checked apart from the events.
        bool whole;
    } cases[] = {
        { "a drag in three steps",
          [&]
          {
              // The note starts at beat 2 and moves to 2.25, 2.5 and 2.75. The three changes come
              // before any message runs, so one rebuild takes them together.
              for (int step = 1; step <= 3; ++step)
                  project.getNotes().moveNote (noteOf (11, 4), 2.0 + 0.25 * step, 50 + step);
          },
          false },
        { "a note ended where the next starts",
          [&] { project.getNotes().resizeNote (noteOf (6, 3), 1.0); },
          false },
        { "a velocity inside the muted clip", [&] { noteOf (2, 9).setProperty (IDs::v, 30, &undo); }, false },
        { "the muted clip heard", [&] { project.getNotes().setMidiClipMuted (2, "c1", false); }, false },
        { "a drag onto another track's note",
          [&] { project.getNotes().moveNote (noteOf (15, 0), 0.0, 48 + 15 % 24); },
          false },
        { "a program beside a drag",
          [&]
          {
              // Changes track 7 and track 0 in one burst, and both must be merged. The program is
              // written without the undo manager, so the undos that follow leave it at 12.
              project.getTracks().getTrack (7).setProperty (IDs::midiProgram, 12, nullptr);
              project.getNotes().moveNote (noteOf (0, 2), 5.0, 61);
          },
          false },
        { "an undo", [&] { undo.undo(); }, false },
        { "another undo", [&] { undo.undo(); }, false },
        { "a redo", [&] { undo.redo(); }, false },
        { "a note moved to another track", [&] { noteOf (3, 1).setProperty (IDs::c, 4, &undo); }, true },
        { "notes added",
          [&]
          {
              // Two tracks gain a note in the same burst, and neither may be dropped from the
              // merge.
              project.getNotes().addNote (40, 3.0, 0.5, 100, 9);
              project.getNotes().addNote (41, 0.0, 0.5, 100, 14);
          },
          false },
        { "a note added beside a drag",
          [&]
          {
              // The moved note and the new one are on the same track, so the track has to be
              // rebuilt with both. The next case undoes them as one transaction.
              project.getNotes().moveNote (noteOf (14, 2), 4.0, 52);
              project.getNotes().addNote (42, 1.0, 0.5, 100, 14);
          },
          false },
        { "the added notes undone", [&] { undo.undo(); }, false },
        { "notes deleted",
          [&] {
              // The list is complete before the deletion starts, so the three positions are looked
              // up while all notes are still in place.
              project.getNotes().deleteNotes ({ noteOf (8, 5), noteOf (2, 10), noteOf (19, 11) });
          },
          false },
        { "the deletion undone", [&] { undo.undo(); }, true },
        { "a note deleted and one drawn",
          [&]
          {
              // Track 17 loses one note and gains another while track 3 gains one, all in a single
              // rebuild.
              project.getNotes().deleteNotes ({ noteOf (17, 0) });
              project.getNotes().addNote (43, 2.0, 0.5, 100, 17);
              project.getNotes().addNote (44, 2.0, 0.5, 100, 3);
          },
          false },
        { "all of a track's notes deleted",
          [&]
          {
              juce::Array<juce::ValueTree> track16;
              // Collects the notes first and deletes them afterwards, because removing children
              // during the loop would change the list being walked. Track 16 is then left with
              // nothing to play.
              for (const auto& note : project.getTree().getChildWithName (IDs::NOTES))
                  if ((int) note.getProperty (IDs::c) == 16)
                      track16.add (note);
              project.getNotes().deleteNotes (track16);
          },
          false },
        { "a controller changed",
          [&] {
              // Child 0 is the controller event on track 1, going from 90 to 20. It is not a note,
              // and this change is expected to rebuild the whole song.
              project.getTree()
                  .getChildWithName (IDs::MIDI_EVENTS)
                  .getChild (0)
                  .setProperty (IDs::value, 20, &undo);
          },
          true },
        { "a drag after all that", [&] { project.getNotes().moveNote (firstNoteOf (19), 0.0, 30); }, false },
    };

    // The cases build on one another in the same project, so their order matters: the undos and
    // the note positions depend on what ran before.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        edit (c.name, c.change);
        // Checked before the message loop runs, as the request is gone once the rebuild has
        // finished.
        EXPECT_TRUE (refresh.isPosted()) << "the edit asked for no rebuild";
        settle();
        EXPECT_EQ (refresh.lastRebuildWasWhole(), c.whole);
        expectPlaysItsBuiltFile();
    }
}

// Runs every case without takes (false) and with them (true).
INSTANTIATE_TEST_SUITE_P (OneFileTrackAndOneTrackEach, SongTrackByTrackTest, ::testing::Bool());

// A burst posted and then cancelled, or changed while held, never reaches the merged song: the
// next rebuild takes the whole song again.
TEST (EngineMidiRefreshParts, ChangesNoRebuildTookAreNotLostByTheNextMerge)
{
    Project::ProjectState project;
    hxv::AudioEngine engine;
    enginetest::prepareHeadless (engine);
    makeCrowdedSong (project, false);
    EngineMidiRefresh refresh (project, engine);
    NotesRoad road (refresh);
    ProjectEngineFollower follower (project, engine, road);
    const auto settle = [&] { ASSERT_TRUE (testsupport::runUntil ([&] { return ! refresh.isPosted(); }, 30000)); };

    refresh.schedule();
    settle();
    // Child 5 is the first note of track 5; child 6, moved further down, is the first note of
    // track 6.
    auto note = project.getTree().getChildWithName (IDs::NOTES).getChild (5);

    refresh.setHeld (true);
    // This change to track 5 is made while held, so no rebuild takes it. If the next one merged
    // track 6 alone, the engine would go on playing track 5 as it was before the move.
    project.getNotes().moveNote (note, 6.0, 70);
    refresh.setHeld (false);
    project.getNotes().moveNote (project.getTree().getChildWithName (IDs::NOTES).getChild (6), 6.5, 71);
    settle();
    EXPECT_TRUE (refresh.lastRebuildWasWhole());

    hxv::MidiSequencePlayer reference;
    reference.loadMidiFile (project.getMidiFiles().buildMidiSequences());
    // Shows that the move made during the hold has arrived as well.
    EXPECT_EQ (describe (engine.getMidiPlayer()), describe (reference));
}

TEST_F (EngineMidiRefreshTest, AHoldForReplacedContentEndsOnceTheMessageIsDone)
{
    int afterwards = 0;
    // The hold begins at once, but its end and the callback come in a later message. The edit and
    // the request below therefore fall inside the hold.
    refresh.holdUntilMessageDone ([&] { ++afterwards; });
    project.getNotes().addNote (60, 0.0, 0.5, 100, 0);
    refresh.schedule();

    EXPECT_TRUE (refresh.isHeld());
    EXPECT_EQ (afterwards, 0) << "let go only after the message that replaces the song";
    ASSERT_TRUE (testsupport::runUntil ([&] { return afterwards == 1; }, 30000));
    EXPECT_FALSE (refresh.isHeld());
    EXPECT_EQ (rebuilds, 0) << "what was written while held reaches the engine with the next edit";

    // A refresh that is gone before the message ends calls nothing.
    auto gone = std::make_unique<EngineMidiRefresh> (project, engine, [] (const juce::MidiFile&) {});
    bool calledAfterGone = false;
    gone->holdUntilMessageDone ([&] { calledAfterGone = true; });
    // Destroyed with its callback still waiting, which must then be dropped.
    gone.reset();
    // This second hold is asked for after the one that has gone, so once its callback has run, the
    // earlier message has had its turn too. Without it, the check below could pass simply by
    // looking too soon.
    refresh.holdUntilMessageDone ([&] { ++afterwards; });
    ASSERT_TRUE (testsupport::runUntil ([&] { return afterwards == 2; }, 30000));
    EXPECT_FALSE (calledAfterGone);
}
