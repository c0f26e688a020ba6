#include "state/SongTimeline.h"

#include "engine/AudioEngine.h"
#include "project/Identifiers.h"
#include "state/AppState.h"
#include "support/TestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace
{
namespace IDs = Project::IDs;

/** A second of quiet sine as a 44.1 kHz WAV: a rendered mix to load. */
juce::File writeRenderedMix (const juce::File& file)
{
    juce::AudioBuffer<float> buffer (1, 44100);

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto phase = juce::MathConstants<float>::twoPi * 440.0f * (float) i / 44100.0f;
        buffer.setSample (0, i, 0.2f * std::sin (phase));
    }

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), 44100.0, 1, 16, {}, 0));

    if (writer != nullptr)
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());

    return file;
}

/** Writes down what the views are told, with the engine's and the project's tempo at that moment,
    so a test sees the order of the writes. */
struct ViewsListener : SongTimeline::Listener
{
    ViewsListener (AppState& s, const hxv::AudioEngine& e) : state (s), engine (e) {}

    juce::String said() const { return events.joinIntoString (" | "); }

    juce::String tempos()
    {
        const auto node = state.getProjectState().getTree().getChildWithName (IDs::GENERATION);
        return " engine " + juce::String (engine.getTransport().getBpm()) + " project "
               + juce::String ((double) node.getProperty (IDs::bpm));
    }

    void editorTempoChanged (int bpm) override { events.add ("editors " + juce::String (bpm) + tempos()); }
    void transportTempoChanged (int bpm) override { events.add ("transport " + juce::String (bpm)); }
    void loopRangeChanged (double start, double end) override
    {
        events.add ("loop " + juce::String (start) + " " + juce::String (end));
    }
    void songSectionsChanged (const std::vector<ArrangementSection>& sections) override
    {
        events.add ("sections " + juce::String ((int) sections.size()));
    }

    AppState& state;
    const hxv::AudioEngine& engine;
    juce::StringArray events;
};

class SongTimelineTest : public ::testing::Test
{
protected:
    void SetUp() override { timeline.addListener (&views); }
    void TearDown() override { timeline.removeListener (&views); }

    testsupport::TempFolder temp;
    AppState appState { temp.getChildFile ("settings.xml") };
    hxv::AudioEngine engine;
    SongTimeline timeline { appState, engine };
    ViewsListener views { appState, engine };
};
} // namespace

TEST_F (SongTimelineTest, KeepsEveryForwardLoopRangeAndHandsItToTheEngine)
{
    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();

    struct Case
    {
        double start, end;
        bool kept;
    };
    // Nothing is loaded: a range far past the song's end is kept all the same.
    const Case cases[] = { { 2.0, 6.0, true },   { 70.0, 80.0, true }, { 0.0, 0.5, true },
                           { 5.0, 1.0, false },  { 3.0, 3.0, false },  { -1.0, 4.0, false },
                           { nan, 4.0, false },  { 1.0, nan, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.start) + ".." + juce::String (c.end));
        timeline.setLoopRange (1.0, 2.0);
        views.events.clear();

        timeline.setLoopRange (c.start, c.end);
        const double start = c.kept ? c.start : 1.0, end = c.kept ? c.end : 2.0;
        EXPECT_DOUBLE_EQ (timeline.getLoopStart(), start);
        EXPECT_DOUBLE_EQ (timeline.getLoopEnd(), end);
        EXPECT_DOUBLE_EQ (engine.getTransport().getLoopStart(), start);
        EXPECT_DOUBLE_EQ (engine.getTransport().getLoopEnd(), end);
        EXPECT_EQ (views.events.size(), c.kept ? 1 : 0);
    }

    // Clearing reaches the engine and the views, also when there is nothing left to clear.
    views.events.clear();
    timeline.clearLoopRange();
    timeline.clearLoopRange();
    EXPECT_FALSE (timeline.hasLoopRange());
    EXPECT_FALSE (engine.getTransport().hasValidLoopRegion());
    EXPECT_EQ (views.said(), "loop -1 -1 | loop -1 -1");
}

TEST_F (SongTimelineTest, ATempoReachesTheEngineAndTheProjectBeforeTheViews)
{
    // Unusable tempos fall back to 120; the rest are clamped to 40..240.
    struct Case
    {
        double bpm;
        int shown;
    };
    const Case cases[] = { { std::numeric_limits<double>::quiet_NaN(), 120 }, { -5.0, 120 }, { 20.0, 40 },
                           { 96.4, 96 }, { 500.0, 240 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bpm);
        views.events.clear();
        timeline.setTempoEverywhere (c.bpm, true);
        const auto shown = juce::String (c.shown);
        const auto engineTempo = juce::String (engine.getTransport().getBpm());
        EXPECT_EQ (views.said(), "editors " + shown + " engine " + engineTempo + " project " + engineTempo);
        EXPECT_EQ (timeline.getBpm(), c.shown);
    }

    // An ordinary edit of the MIDI goes through the project: the transport hears first, then the editors.
    views.events.clear();
    timeline.applyTempo (300, false);
    EXPECT_EQ (views.said(), "transport 240 | editors 240 engine 240 project 240");
    EXPECT_DOUBLE_EQ (engine.getTransport().getBpm(), 240.0);

    // Bars are counted at 30..300 whoever sets the tempo.
    timeline.setBpm (1000);
    EXPECT_EQ (timeline.getBpm(), 300);
    timeline.setBpm (1);
    EXPECT_EQ (timeline.getBpm(), 30);
}

TEST_F (SongTimelineTest, RenderedAudioKeepsItsTempoAndChangesOnlyThePlaybackRate)
{
    engine.prepareToPlay (512, 44100.0);
    timeline.setTempoEverywhere (120.0, true);
    ASSERT_TRUE (engine.getPlayback().loadAudioFile (writeRenderedMix (temp.getChildFile ("master.wav"))));

    views.events.clear();
    timeline.applyTempo (180, false);
    EXPECT_DOUBLE_EQ (engine.getTransport().getPlaybackRate(), 1.5);
    EXPECT_EQ (views.said(), "editors 120 engine 120 project 120");
    engine.getPlayback().stop();
}

// A song with MIDI beside its mastered file (a generated one) re-times the MIDI for a tempo and
// for its undo, as a reopened copy plays it: no playback rate is left behind.
TEST_F (SongTimelineTest, MidiBesideARenderedMixFollowsTheProjectsTempo)
{
    engine.prepareToPlay (512, 44100.0);
    auto& project = appState.getProjectState();
    project.getNotes().addNote (60, 0.0, 1.0, 100, 0);
    timeline.setTempoEverywhere (90.0, true);
    engine.getPlayback().setMidiFile (project.getMidiFiles().buildMidiSequences());
    ASSERT_TRUE (engine.getPlayback().loadAudioFile (writeRenderedMix (temp.getChildFile ("master.wav"))));
    ASSERT_TRUE (engine.getPlayback().isMidiSequenceLoaded());

    timeline.applyTempo (98, false);
    EXPECT_DOUBLE_EQ (engine.getTransport().getBpm(), 98.0);
    EXPECT_DOUBLE_EQ (engine.getTransport().getPlaybackRate(), 1.0);
    EXPECT_DOUBLE_EQ (project.getGeneration().getBpm (0.0), 98.0);
    EXPECT_EQ (timeline.getBpm(), 98);

    // An undo writes the tree; the engine takes the tempo from there.
    project.getGeneration().setGenerationBpm (90.0);
    timeline.projectTempoChanged();
    EXPECT_DOUBLE_EQ (engine.getTransport().getBpm(), 90.0);
    EXPECT_DOUBLE_EQ (engine.getTransport().getPlaybackRate(), 1.0);
    EXPECT_EQ (timeline.getBpm(), 90);
    engine.getPlayback().stop();
}

TEST_F (SongTimelineTest, TheSongsSectionsAreKeptAndShown)
{
    ArrangementSection verse;
    verse.name = "Verse";
    verse.startBar = 1;
    verse.endBar = 8;
    timeline.setSongSections ({ verse, verse });
    ASSERT_EQ (timeline.getSongSections().size(), 2u);
    EXPECT_EQ (timeline.getSongSections().front().name, "Verse");

    timeline.setSongSections ({});
    EXPECT_TRUE (timeline.getSongSections().empty());
    EXPECT_EQ (views.said(), "sections 2 | sections 0");
}
