/*
 * Renders the audio engine's output and measures its level, to show that a note entered in the
 * roll, and the undo that takes it away, both reach playback. A change travels from the project's
 * tree through a listener to a scheduled refresh, so the test pumps messages until the engine's
 * event list matches before it renders again.
 */
#include "ui/pianoroll/PianoRollTestSupport.h"

#include "engine/EngineTestSupport.h"
#include "main/EngineMidiRefresh.h"
#include "ui/PostedMessages.h"

namespace
{
/** What the main window does with note changes: one engine rebuild per burst. */
struct NoteChangeForwarder : juce::ValueTree::Listener
{
    explicit NoteChangeForwarder (EngineMidiRefresh& r) : refresh (r) {}
    // Only notes added or removed are forwarded; a property change on an existing note, such as a
    // move, schedules nothing here.
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& c) override { forward (c); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& c, int) override { forward (c); }
    void forward (const juce::ValueTree& child)
    {
        if (child.hasType (Project::IDs::NOTE))
            refresh.schedule();
    }
    EngineMidiRefresh& refresh;
};

int noteOnsOf (hxv::AudioEngine& engine, int key)
{
    int count = 0;
    const auto events = engine.getMidiPlayer().copyEvents();

    for (const auto* e : events)
        count += e->message.isNoteOn() && e->message.getNoteNumber() == key ? 1 : 0;

    return count;
}

class PianoRollPlaybackTest : public rolltest::RollTest
{
protected:
    PianoRollPlaybackTest()
    {
        enginetest::prepareHeadless (engine);
        project.addListener (&forwarder);
    }

    // Runs while the forwarder member and the base class's project both still exist, so the
    // project keeps no pointer to a destroyed listener.
    ~PianoRollPlaybackTest() override { project.removeListener (&forwarder); }

    /** RMS of the first 0.4 s of a pass from the start. */
    float playFromStart()
    {
        engine.getPlayback().setPosition (0.0, true);
        engine.getPlayback().play();
        juce::AudioBuffer<float> capture (2, 0);
        enginetest::renderBlocks (engine, 38, 512, &capture);
        engine.getPlayback().stop();
        testsupport::runMessagesPostedSoFar();
        // The first 2048 samples, four blocks of 512, are left out of the level.
        return enginetest::rms (capture, 2048, capture.getNumSamples() - 2048);
    }

    EngineMidiRefresh refresh { project, engine };
    NoteChangeForwarder forwarder { refresh };
};
} // namespace

TEST_F (PianoRollPlaybackTest, ANoteAddedInTheRollPlaysAndItsUndoSilencesIt)
{
    engine.getPlayback().setMidiFile (project.getMidiFiles().buildMidiSequences());
    EXPECT_LT (playFromStart(), 1e-5f);

    const int key = roll.yToKey (300.0f);
    doubleClick ({ xForBeat (0.1), 300.0f }); // snaps to beat 0
    ASSERT_TRUE (testsupport::runUntil ([&] { return noteOnsOf (engine, key) == 1; }));
    EXPECT_GT (playFromStart(), 1e-3f);

    ASSERT_TRUE (project.getUndoManager().undo());
    EXPECT_EQ (notesNode().getNumChildren(), 0);
    ASSERT_TRUE (testsupport::runUntil ([&] { return noteOnsOf (engine, key) == 0; }));
    EXPECT_LT (playFromStart(), 1e-5f);
    // The undo empties the tree at once, but the roll's own note list catches up only in its
    // rebuild.
    roll.flushPendingRebuild();
    EXPECT_TRUE (roll.getNotes().empty());
}
