/*
 * Plays two tracks on built-in presets through a headless engine and listens twice: to the
 * captured live blocks, then to the peak of a WAV rendered offline. Both passes use the same
 * engine, MIDI file and preset assignments.
 */
#include "engine/EngineTestSupport.h"

#include "engine/AudioEngine.h"
#include "engine/slots/TrackInstrumentSlot.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Returns -1 for a file that can't be read as WAV, which fails a "greater than" check just as
// silence does. The reader takes over the input stream.
float wavPeak (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));
    if (reader == nullptr)
        return -1.0f;

    juce::AudioBuffer<float> all ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&all, 0, (int) reader->lengthInSamples, 0, true, true);
    return all.getMagnitude (0, all.getNumSamples());
}
} // namespace

TEST (BuiltInSynthTrack, ATrackOnABuiltInPresetIsHeardLiveAndInTheBounce)
{
    testsupport::TempFolder temp;
    hxv::AudioEngine engine;
    enginetest::prepareHeadless (engine);
    engine.getPlayback().setMidiFile (enginetest::makeMidiFile ({ { 1, 57, 0.0, 1.5, 0.8f }, { 2, 45, 0.0, 1.5, 0.8f } }));
    ASSERT_TRUE (engine.getInstruments().assignInstrument (0, "analog:classic_saw_lead", {}, {}));
    ASSERT_TRUE (engine.getInstruments().assignInstrument (1, "studio:808_sub_glide", {}, {}));
    ASSERT_TRUE (engine.getInstruments().isTrackBuiltInSynth (0));
    ASSERT_TRUE (engine.getInstruments().isTrackBuiltInSynth (1));

    engine.getPlayback().play();
    juce::AudioBuffer<float> capture (2, 0);
    // The capture starts with no samples and is filled by the rendering; 100 blocks of 512 give
    // 51200 samples, beyond the range measured next.
    enginetest::renderBlocks (engine, 100, 512, &capture);
    EXPECT_GT (enginetest::rms (capture, 9600, 24000), 0.01f);
    EXPECT_GT (engine.getSlots().getTrackSlot (0)->getPeak() + engine.getSlots().getTrackSlot (1)->getPeak(), 0.0f);
    engine.getPlayback().stop();

    const auto target = temp.getChildFile ("bounce.wav");
    ASSERT_TRUE (engine.getOfflineRender().renderProjectToWav (target, 48000.0));
    EXPECT_GT (wavPeak (target), 0.02f);
}
