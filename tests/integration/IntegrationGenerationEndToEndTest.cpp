#include "WorkflowStandInRig.h"

#include "engine/slots/TrackInstrumentSlot.h"
#include "main/generation/TrackInstrumentSync.h"
#include "project/Identifiers.h"
#include "project/ProjectTree.h"
#include "project/Track.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

using testsupport::runUntil;

// The whole road with the real application objects and the real stand-in backend: a prompt becomes
// a song in the project and the engine, plays, and bounces to a WAV.

namespace
{
namespace IDs = Project::IDs;

constexpr double rate = 44100.0;
constexpr int block = 512;

/** One second of the engine's output, pulled block by block with a little time between blocks so
    the audio file's read-ahead keeps up, as a device would give it. */
juce::AudioBuffer<float> playOneSecond (hxv::AudioEngine& engine)
{
    const int blocks = (int) std::ceil (rate / block);
    juce::AudioBuffer<float> captured (2, blocks * block);
    juce::AudioBuffer<float> buffer (2, block);

    for (int i = 0; i < blocks; ++i)
    {
        buffer.clear();
        juce::AudioSourceChannelInfo info (&buffer, 0, block);
        engine.getNextAudioBlock (info);

        for (int c = 0; c < 2; ++c)
            captured.copyFrom (c, i * block, buffer, c, 0, block);

        juce::Thread::sleep (2);
    }

    return captured;
}

float rmsDb (const juce::AudioBuffer<float>& audio)
{
    float sum = 0.0f;

    for (int c = 0; c < audio.getNumChannels(); ++c)
        sum += audio.getRMSLevel (c, 0, audio.getNumSamples());

    return juce::Decibels::gainToDecibels (sum / (float) audio.getNumChannels(), -200.0f);
}

struct Bounce
{
    bool read = false;
    int bits = 0;
    double seconds = 0.0;
    float rmsDb = -200.0f;
};

Bounce readBounce (const juce::File& file)
{
    Bounce bounce;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));

    if (reader == nullptr || reader->lengthInSamples <= 0)
        return bounce;

    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    bounce.read = reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    bounce.bits = (int) reader->bitsPerSample;
    bounce.seconds = (double) reader->lengthInSamples / reader->sampleRate;
    bounce.rmsDb = rmsDb (audio);
    return bounce;
}
} // namespace

TEST (IntegrationGenerationEndToEnd, APromptBecomesASongThatPlaysAndBounces)
{
    testsupport::WorkflowStandInRig rig;
    ASSERT_TRUE (rig.start()) << rig.backend.getLog();
    auto& app = rig.app;
    app.engine.prepareToPlay (block, rate);
    app.workflow.setGenreId ("lofi");

    app.workflow.generateRequested ("lofi 85 BPM chill");
    ASSERT_TRUE (runUntil ([&] { return ! app.host.applied.empty() || ! app.host.boxes.empty(); }, 60000))
        << rig.backend.getLog();
    ASSERT_TRUE (app.host.boxes.empty()) << app.host.boxes[0].message;

    const auto& [result, applied] = app.host.applied[0];
    EXPECT_TRUE (result.success);
    EXPECT_TRUE (applied.masteredReferenceLoaded);
    EXPECT_TRUE (app.workflow.getStatusText().startsWith ("Loaded backend mastered reference: ")) << app.workflow.getStatusText();
    EXPECT_EQ (applied.tempo, 85);
    EXPECT_FALSE (app.appState.isGenerating());
    EXPECT_EQ (app.workflow.getGenerationState(), GenerationState::completed);
    ASSERT_GT (result.duration, 0.0f);

    // The project holds the generated tracks, each with its instrument, loaded into its slot.
    int midiTracks = 0;

    for (const auto& node : app.project().getMixerNode())
    {
        if (! node.hasType (IDs::TRACK) || Project::isAudioTrack (node))
            continue;

        ++midiTracks;
        const Project::Track track (node);
        SCOPED_TRACE (track.getName());
        // The General MIDI programs of the file, or the SoundFont the result names.
        EXPECT_TRUE (track.getInstrumentId().startsWith ("gm_program:") || track.getInstrumentId().startsWith ("midi:")
                     || track.getInstrumentId().startsWith ("sf2:"))
            << track.getInstrumentId();

        auto* slot = app.engine.getSlots().getTrackSlot (engineSlotForTrack (node));
        ASSERT_NE (slot, nullptr);
        EXPECT_EQ (slot->getTrackName(), track.getName());
        EXPECT_EQ (slot->getInstrumentKind(), hxv::InstrumentKind::soundFont);
    }

    EXPECT_GE (midiTracks, 3);

    // One second of the backend's master, then one of the live mix through the tracks' instruments.
    app.engine.getPlayback().play();
    const auto master = playOneSecond (app.engine);
    EXPECT_GT (rmsDb (master), -40.0f);
    EXPECT_NEAR (app.engine.getPlayback().getCurrentPosition(), 1.0, 0.1);
    app.engine.getPlayback().stop();

    app.engine.getPlayback().setMidiSequenceMode (true);
    app.engine.getPlayback().setPosition (0.0, true);
    app.engine.getPlayback().play();
    const auto liveMix = playOneSecond (app.engine);
    EXPECT_GT (rmsDb (liveMix), -50.0f);
    app.engine.getPlayback().stop();

    // Both bounce to 24-bit WAVs that sound and last as long as the song, plus at most the render's
    // tail; the backend's master carries its own release tail already.
    const auto masterSeconds = readBounce (juce::File (result.audioPath)).seconds;
    ASSERT_GE (masterSeconds, result.duration - 0.05);
    ASSERT_LE (masterSeconds, result.duration + 4.0);

    for (const bool liveMixMode : { false, true })
    {
        SCOPED_TRACE (liveMixMode ? "live mix" : "master reference");
        const double songSeconds = liveMixMode ? result.duration : masterSeconds;
        app.engine.getPlayback().setMidiSequenceMode (liveMixMode);
        const auto target = app.output.getChildFile (liveMixMode ? "bounce_live.wav" : "bounce_master.wav");
        ASSERT_TRUE (app.engine.getOfflineRender().renderProjectToWav (target, rate));

        const auto bounce = readBounce (target);
        ASSERT_TRUE (bounce.read);
        EXPECT_EQ (bounce.bits, 24);
        EXPECT_GT (bounce.rmsDb, -45.0f);
        EXPECT_GE (bounce.seconds, songSeconds - 0.05);
        EXPECT_LE (bounce.seconds, songSeconds + 2.1);
    }
}
