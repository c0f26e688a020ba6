#include "project/Identifiers.h"
#include "project/MidiImportJob.h"
#include "project/ProjectState.h"

#include "support/PostedMessages.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace IDs = Project::IDs;

namespace
{
// Tracks with notes, a take group and controller events, large enough that the window reads it on a
// worker.
juce::File writeLargeSong (const juce::File& file)
{
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (480);
    const char* names[] = { "Bass", "Keys_take_2", "Keys_take_1", "Lead" };

    for (int t = 0; t < 4; ++t)
    {
        juce::MidiMessageSequence sequence;
        sequence.addEvent (juce::MidiMessage::textMetaEvent (3, names[t]), 0.0);
        sequence.addEvent (juce::MidiMessage::programChange (t + 1, 10 * t), 0.0);

        for (int i = 0; i < 12000; ++i)
        {
            const double tick = 120.0 * i;
            sequence.addEvent (juce::MidiMessage::noteOn (t + 1, 40 + (i * 7) % 40, (juce::uint8) (60 + i % 60)), tick);
            sequence.addEvent (juce::MidiMessage::noteOff (t + 1, 40 + (i * 7) % 40), tick + 100.0);

            if (i % 50 == 0)
                sequence.addEvent (juce::MidiMessage::controllerEvent (t + 1, 7, i % 128), tick);
        }

        midi.addTrack (sequence);
    }

    juce::FileOutputStream out (file);
    EXPECT_TRUE (out.openedOk() && midi.writeTo (out, 1));
    return file;
}

juce::String projectText (const Project::ProjectState& state) { return state.tree.toXmlString(); }

class MidiImportJobTest : public ::testing::Test
{
protected:
    testsupport::TempFolder temp;
};
} // namespace

TEST_F (MidiImportJobTest, AReadOnAWorkerGivesTheProjectAReadInPlaceGives)
{
    const auto song = writeLargeSong (temp.getChildFile ("large.mid"));
    ASSERT_TRUE (Project::importsInBackground (song));

    Project::ProjectState inPlace;
    inPlace.importMidiFile (song);

    Project::ProjectState fromWorker;
    Project::MidiImportJob job;
    std::optional<Project::MidiImport> read;
    ASSERT_TRUE (job.start (song, [&] (Project::MidiImport&& import) { read = std::move (import); }));
    ASSERT_TRUE (testsupport::runUntil ([&] { return read.has_value(); }, 60000));
    EXPECT_FALSE (job.isRunning());
    ASSERT_FALSE (read->failed()) << read->error;
    fromWorker.applyMidiImport (std::move (*read));

    EXPECT_EQ (fromWorker.statusText, inPlace.statusText);
    // The take that is not active keeps its notes in the take map.
    EXPECT_EQ (fromWorker.statusText, "Imported 36000 notes from 3 musical tracks (1 multi-take tracks collapsed)");
    EXPECT_EQ (projectText (fromWorker), projectText (inPlace));
    EXPECT_EQ (fromWorker.getTakes().getMap().size(), 1u);
    EXPECT_TRUE (fromWorker.getNotes().holdsUneditedMidiImport (song));

    // A saved project keeps its attribute order: the index, then the defaults, then what the file gave.
    const auto track = fromWorker.getMixerNode().getChildWithName (IDs::TRACK);
    ASSERT_TRUE (track.isValid());
    EXPECT_EQ (track.getPropertyName (0), IDs::index);
    EXPECT_EQ (track.getPropertyName (1), IDs::trackType);
    EXPECT_EQ (track.getPropertyName (2), IDs::name);
}

TEST_F (MidiImportJobTest, OnlyTheLastReadOfALiveJobLands)
{
    const auto first = writeLargeSong (temp.getChildFile ("first.mid"));
    const auto second = writeLargeSong (temp.getChildFile ("second.mid"));
    const auto damaged = temp.getChildFile ("damaged.mid");
    damaged.replaceWithText ("MThd this is not a song");

    struct Case
    {
        const char* name;
        std::vector<juce::File> starts;
        bool destroyBeforeDelivery;
        juce::String landed; // the file name that lands, empty for none
        bool failed;
    };

    const Case cases[] = {
        { "a second read replaces the first", { first, second }, false, "second.mid", false },
        { "a job that goes drops its read", { first }, true, {}, false },
        { "a refused file lands as an error", { damaged }, false, "damaged.mid", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<Project::MidiImport> landed;
        auto job = std::make_unique<Project::MidiImportJob>();

        for (const auto& file : c.starts)
            ASSERT_TRUE (job->start (file, [&] (Project::MidiImport&& import) { landed.push_back (std::move (import)); }));

        if (c.destroyBeforeDelivery)
            job.reset();

        // The job's workers are joined when it goes; a finished job has delivered its read.
        testsupport::runUntil ([&] { return job == nullptr || ! job->isRunning(); }, 60000);
        ASSERT_TRUE (testsupport::handlePostedMessages());

        if (c.landed.isEmpty())
        {
            EXPECT_TRUE (landed.empty());
            continue;
        }

        ASSERT_EQ (landed.size(), 1u);
        EXPECT_EQ (landed[0].file.getFileName(), c.landed);
        EXPECT_EQ (landed[0].failed(), c.failed) << landed[0].error;
    }
}

namespace
{
/** Notes, as a property of a note, which thread freed it. */
struct FreedOn final : juce::ReferenceCountedObject
{
    explicit FreedOn (std::shared_ptr<std::atomic<int>> w) : where (std::move (w)) {}
    ~FreedOn() override { where->store (juce::MessageManager::getInstance()->isThisTheMessageThread() ? 1 : 2); }
    std::shared_ptr<std::atomic<int>> where;
};
} // namespace

// The song an import replaces is freed with the read file on a worker, but only where nothing else
// holds any of it: a note still held here (a selection, a view's list) keeps the whole old song on
// this thread, where it is freed once let go.
TEST_F (MidiImportJobTest, TheReplacedSongIsFreedOffTheMessageThreadOnlyWhenNothingElseHoldsIt)
{
    const auto song = writeLargeSong (temp.getChildFile ("large.mid"));

    for (const bool noteHeld : { false, true })
    {
        SCOPED_TRACE (noteHeld ? "a note of the old song held" : "nothing held");
        Project::ProjectState project;
        project.importMidiFile (song);
        auto oldNote = project.tree.getChildWithName (IDs::NOTES).getChild (5);
        ASSERT_TRUE (oldNote.isValid());
        auto freedOn = std::make_shared<std::atomic<int>> (0);
        oldNote.setProperty (juce::Identifier ("freedOnProbe"), juce::var (new FreedOn (freedOn)), nullptr);

        if (! noteHeld)
            oldNote = {};

        auto import = Project::readMidiImport (song);
        project.applyMidiImport (std::move (import));
        EXPECT_EQ (import.replacedNotes.isValid(), ! noteHeld);
        EXPECT_FALSE (import.replacedNotes.isAChildOf (project.tree));

        util::TaskThreads threads;
        Project::releaseReadMidiFile (threads, import);
        EXPECT_FALSE (import.replacedNotes.isValid());

        if (noteHeld)
        {
            EXPECT_EQ (freedOn->load(), 0);
            EXPECT_FALSE (oldNote.getParent().isValid());
            oldNote = {};
            EXPECT_EQ (freedOn->load(), 1);
        }
        else
        {
            ASSERT_TRUE (testsupport::runUntil ([&] { return freedOn->load() != 0; }, 60000));
            EXPECT_EQ (freedOn->load(), 2);
        }

        // The new song is the file's, as an import into a fresh project gives it.
        Project::ProjectState fresh;
        fresh.importMidiFile (song);
        EXPECT_EQ (projectText (project), projectText (fresh));
    }
}
