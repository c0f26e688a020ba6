#include "engine/AudioEngine.h"
#include "project/EngineSequenceBuilder.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"

#include "support/PostedMessages.h"
#include "support/TestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

namespace IDs = Project::IDs;

namespace
{
/** A project of one track's notes, each song's pitches and length its own. */
std::unique_ptr<Project::ProjectState> songOf (int notes, int firstPitch)
{
    auto project = std::make_unique<Project::ProjectState>();
    auto parent = project->tree.getChildWithName (IDs::NOTES);

    for (int i = 0; i < notes; ++i)
    {
        juce::ValueTree note (IDs::NOTE);
        note.setProperty (IDs::n, firstPitch + i % 24, nullptr);
        note.setProperty (IDs::s, 0.25 * i, nullptr);
        note.setProperty (IDs::l, 0.2, nullptr);
        note.setProperty (IDs::v, 90, nullptr);
        note.setProperty (IDs::c, 0, nullptr);
        parent.appendChild (note, nullptr);
    }

    return project;
}

/** Each event the engine plays as "seconds:bytes". */
juce::StringArray describe (const juce::MidiMessageSequence& sequence)
{
    juce::StringArray lines;

    for (const auto* holder : sequence)
        lines.add (juce::String (holder->message.getTimeStamp(), 9) + ":"
                   + juce::String::toHexString (holder->message.getRawData(), holder->message.getRawDataSize(), 0));

    return lines;
}

juce::StringArray playedBy (hxv::AudioEngine& engine) { return describe (engine.getMidiPlayer().copyEvents()); }

juce::StringArray whatPlays (const Project::ProjectState& project)
{
    hxv::AudioEngine engine;
    engine.getPlayback().setMidiFile (project.getMidiFiles().buildMidiSequences());
    return playedBy (engine);
}

constexpr int big = (int) Project::notesLaidOutInPlace * 8;
constexpr int overInPlace = (int) Project::notesLaidOutInPlace + 500;
} // namespace

// Songs arriving one after another: whatever order their layouts end in, the engine plays the
// project's newest song, and a layout ending after a newer one (or another load) is dropped.
TEST (EngineSequenceBuilder, TheEnginePlaysTheNewestSongWhateverOrderItsLayoutsEndIn)
{
    struct Case
    {
        const char* name;
        std::vector<int> songs; // notes of each arrival; the last is the one that must play
        bool fileLoadedAfter;   // a file loaded in place after the last arrival
    };

    const Case cases[] = {
        { "a big song, then a smaller one that is laid out first", { big, overInPlace }, false },
        { "a big song, then one laid out in place", { big, 40 }, false },
        { "three big songs in a row", { overInPlace, big, overInPlace + 7 }, false },
        { "a small song, then a big one", { 40, big }, false },
        { "a big song, then a file loaded in place", { big }, true },
        { "a song read over several messages, then a big one", { Project::notesReadPerMessage * 2 + 300, big }, false },
        { "a big song, then one read over several messages", { big, Project::notesReadPerMessage * 2 + 300 }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        hxv::AudioEngine engine;
        Project::EngineSequenceBuilder builder (engine);
        int handedOver = 0;
        builder.onHandedOver = [&] { ++handedOver; };
        std::vector<std::unique_ptr<Project::ProjectState>> songs;

        for (size_t i = 0; i < c.songs.size(); ++i)
        {
            songs.push_back (songOf (c.songs[i], 30 + 10 * (int) i));
            builder.play (*songs.back());
        }

        const auto loaded = songOf (12, 90);

        if (c.fileLoadedAfter)
            engine.getPlayback().setMidiFile (loaded->getMidiFiles().buildMidiSequences());

        ASSERT_TRUE (testsupport::runUntil ([&] { return ! builder.isPreparing(); }, 60000));
        ASSERT_TRUE (testsupport::handlePostedMessages()); // nothing more lands after the last layout

        const auto& newest = c.fileLoadedAfter ? *loaded : *songs.back();
        EXPECT_EQ (playedBy (engine), whatPlays (newest));
        EXPECT_LE (handedOver, 1); // only the newest, when it was laid out on a worker
    }
}

// As an opened MIDI file with a mastered copy beside it: the copy loads while the song's sequence is
// still laid out, and stays loaded once the sequence lands.
TEST (EngineSequenceBuilder, ABigSongPlaysWhatItsProjectBuildsAndKeepsAnAudioFileLoadedMeanwhile)
{
    testsupport::TempFolder temp;
    const auto wav = temp.getChildFile ("mastered.wav");
    {
        juce::AudioBuffer<float> silence (2, 4410);
        silence.clear();
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::FileOutputStream (wav), 44100.0, 2, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (silence, 0, silence.getNumSamples()));
    }

    hxv::AudioEngine engine;
    Project::EngineSequenceBuilder builder (engine);
    int handedOver = 0;
    builder.onHandedOver = [&] { ++handedOver; };
    const auto song = songOf (overInPlace, 40);
    song->getGeneration().setGenerationBpm (97.0);

    builder.play (*song);
    EXPECT_TRUE (builder.isPreparing());
    ASSERT_TRUE (engine.getPlayback().loadAudioFile (wav));
    ASSERT_TRUE (testsupport::runUntil ([&] { return ! builder.isPreparing(); }, 60000));

    EXPECT_EQ (handedOver, 1);
    EXPECT_EQ (playedBy (engine), whatPlays (*song));
    EXPECT_NEAR (engine.getMidiPlayer().getBpm(), 97.0, 1.0e-3); // as a tempo event holds it
    EXPECT_TRUE (engine.getPlayback().isAudioFileLoaded());
}

// Any load of the engine's MIDI after a ticket was taken outdates the sequence prepared for it.
TEST (EngineSequenceBuilder, APreparedSequenceIsDroppedOnceAnyLoadCameAfterItsTicket)
{
    const auto prepared = songOf (30, 40);
    const auto other = songOf (20, 70);

    struct Case
    {
        const char* name;
        std::function<void (hxv::AudioEngine&)> afterTicket;
        bool lands;
    };

    const Case cases[] = {
        { "nothing", [] (hxv::AudioEngine&) {}, true },
        { "a newer ticket", [] (hxv::AudioEngine& e) { e.getPlayback().beginPreparedSequence(); }, false },
        { "a file set in place", [&] (hxv::AudioEngine& e) { e.getPlayback().setMidiFile (other->getMidiFiles().buildMidiSequences()); }, false },
        { "a live update", [&] (hxv::AudioEngine& e) { e.getPlayback().updateMidiFileLive (other->getMidiFiles().buildMidiSequences()); }, false },
        { "a file loaded", [&] (hxv::AudioEngine& e) { e.getPlayback().loadMidiFile (other->getMidiFiles().buildMidiSequences()); }, false },
        { "the sequence cleared", [] (hxv::AudioEngine& e) { e.getPlayback().clearMidiSequence(); }, false },
        { "a take auditioned through the player",
          [&] (hxv::AudioEngine& e) { e.getMidiPlayer().loadMidiFile (other->getMidiFiles().buildMidiSequences()); }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        hxv::AudioEngine engine;
        const auto ticket = engine.getPlayback().beginPreparedSequence();
        c.afterTicket (engine);
        const auto before = playedBy (engine);

        EXPECT_EQ (engine.getPlayback().setPreparedSequence (ticket, hxv::PlaySequence::fromMidiFile (prepared->getMidiFiles().buildMidiSequences())),
                   c.lands);
        EXPECT_EQ (playedBy (engine), c.lands ? whatPlays (*prepared) : before);
    }
}

// A bounce started while a big song is still laid out hears that song at once, and the late layout
// then changes nothing.
TEST (EngineSequenceBuilder, FinishingNowGivesTheEngineTheSongBeforeItsLayoutEnds)
{
    hxv::AudioEngine engine;
    Project::EngineSequenceBuilder builder (engine);
    int handedOver = 0;
    builder.onHandedOver = [&] { ++handedOver; };
    const auto song = songOf (big, 40);

    builder.play (*song);
    builder.finishNow (*song);
    EXPECT_EQ (playedBy (engine), whatPlays (*song));

    ASSERT_TRUE (testsupport::runUntil ([&] { return ! builder.isPreparing(); }, 60000));
    EXPECT_EQ (handedOver, 0);
    EXPECT_EQ (playedBy (engine), whatPlays (*song));
}
