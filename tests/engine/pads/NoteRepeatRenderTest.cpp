#include "engine/AudioEngine.h"

#include "engine/EngineTestSupport.h"
#include "engine/InputTestDevices.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;
constexpr int track = 2;
constexpr int samplesPerSixteenth = 6000; // 120 BPM at 48 kHz

/** A flat burst much shorter than a sixteenth, so every hit starts from silence. */
hxv::PadSampleData burst()
{
    auto buffer = std::make_shared<juce::AudioBuffer<float>> (1, 1500);
    for (int i = 0; i < buffer->getNumSamples(); ++i)
        buffer->setSample (0, i, 0.5f);
    return buffer;
}

/** Samples where the output leaves at least 1000 samples of silence. */
std::vector<int> onsets (const juce::AudioBuffer<float>& capture)
{
    std::vector<int> found;
    int quiet = 1000;
    for (int i = 0; i < capture.getNumSamples(); ++i)
    {
        if (std::abs (capture.getSample (0, i)) > 1e-4f)
        {
            if (quiet >= 1000)
                found.push_back (i);
            quiet = 0;
        }
        else
        {
            ++quiet;
        }
    }
    return found;
}

std::vector<int> every (int first, int step, int count)
{
    std::vector<int> v;
    for (int i = 0; i < count; ++i)
        v.push_back (first + i * step);
    return v;
}

struct RepeatEngine
{
    hxv::AudioEngine engine;

    explicit RepeatEngine (bool withSample = true)
    {
        enginetest::prepareHeadless (engine, rate, block);
        engine.getPlayback().setBpm (120.0);
        engine.getPads().setFullLevel (true);
        // A pad track plays its sampler only; a plain track plays pads without samples on its instrument.
        engine.getSlots().ensureTrackSlot (track, withSample);
        engine.getPads().setPadDeckTrack (track);
        if (withSample)
        {
            EXPECT_TRUE (engine.getPads().setPadSampleBuffer (track, 0, burst(), 0, 0, "burst", -1));
        }
    }
};
} // namespace

TEST (NoteRepeatRenderTest, AHeldPadSoundsEverySixteenthAtItsExactSample)
{
    struct Case
    {
        const char* what;
        bool playing;
        double startSeconds;
        int firstHit; // sample of the capture
    };
    // Playing: the grid is the song's, so from 0.3 s (beat 0.6) the next line is beat 0.75, 3600
    // samples in. Stopped: the grid starts at the press.
    const Case cases[] = { { "playing from 0", true, 0.0, 0 },
                           { "playing between lines", true, 0.3, 3600 },
                           { "stopped", false, 0.0, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        RepeatEngine rig;
        auto& engine = rig.engine;
        engine.getPlayback().setPosition (c.startSeconds, true);
        if (c.playing)
            engine.getPlayback().play();
        engine.getPads().setNoteRepeatHeld (true);
        engine.getPads().triggerPad (0, 1.0f, track, false);

        juce::AudioBuffer<float> capture (2, 0);
        enginetest::renderBlocks (engine, 96, block, &capture); // a little over two beats

        const int hits = (capture.getNumSamples() - c.firstHit - 1) / samplesPerSixteenth + 1;
        EXPECT_GE (hits, 8);
        EXPECT_EQ (onsets (capture), every (c.firstHit, samplesPerSixteenth, hits));

        // Letting the pad go ends the repeat.
        engine.getPads().releasePad (0, track);
        juce::AudioBuffer<float> after (2, 0);
        enginetest::renderBlocks (engine, 4, block);
        enginetest::renderBlocks (engine, 48, block, &after);
        EXPECT_EQ (after.getMagnitude (0, after.getNumSamples()), 0.0f);
        engine.getPlayback().stop();
    }
}

TEST (NoteRepeatRenderTest, APadWithoutSampleRepeatsOnTheTrackInstrument)
{
    RepeatEngine rig (false);
    auto& engine = rig.engine;
    engine.getPlayback().play();
    engine.getPads().setNoteRepeatHeld (true);
    engine.getPads().triggerPad (3, 1.0f, track, false);

    // Each hit is a note-on on the track's instrument; its gate ends the note 4800 samples later,
    // so a beat holds four separate notes.
    juce::AudioBuffer<float> capture (2, 0);
    enginetest::renderBlocks (engine, 47, block, &capture);
    float peak = 0.0f;
    for (int step = 0; step < 4; ++step)
    {
        const int at = step * samplesPerSixteenth;
        peak = juce::jmax (peak, capture.getMagnitude (0, at, 2000));
        EXPECT_GT (enginetest::rms (capture, at + 200, 2000), 1e-3f) << "hit " << step;
    }
    EXPECT_GT (peak, 0.0f);
    engine.getPlayback().stop();
}

TEST (NoteRepeatRenderTest, TheControllersRepeatButtonAndPadsSound)
{
    auto config = std::make_shared<testsupport::InputDeviceConfig>();
    hxv::AudioEngine engine ([config] (juce::AudioDeviceManager& manager)
                             { manager.addAudioDeviceType (std::make_unique<testsupport::InputTestDeviceType> (config)); });
    ASSERT_TRUE (engine.initialise().isEmpty());
    enginetest::prepareHeadless (engine, rate, block);
    engine.getPlayback().setBpm (120.0);
    engine.getPads().setFullLevel (true);
    engine.getSlots().ensureTrackSlot (track, true);
    engine.getPads().setPadDeckTrack (track);
    ASSERT_TRUE (engine.getPads().setPadSampleBuffer (track, 1, burst(), 0, 0, "burst", -1));

    const juce::String port ("MPC One MIDI");
    engine.getMidiInputs().handleMidiFromPort (port, "ctl", juce::MidiMessage::noteOn (1, 11, (juce::uint8) 127)); // repeat held
    ASSERT_TRUE (engine.getPads().isNoteRepeatHeld());
    engine.getMidiInputs().handleMidiFromPort (port, "ctl", juce::MidiMessage::noteOn (10, 36, (juce::uint8) 100)); // pad 1

    juce::AudioBuffer<float> capture (2, 0);
    enginetest::renderBlocks (engine, 48, block, &capture);
    EXPECT_EQ (onsets (capture), every (0, samplesPerSixteenth, 5));

    // The button's release stops the repeat although the pad stays down.
    engine.getMidiInputs().handleMidiFromPort (port, "ctl", juce::MidiMessage::noteOff (1, 11));
    enginetest::renderBlocks (engine, 4, block);
    juce::AudioBuffer<float> after (2, 0);
    enginetest::renderBlocks (engine, 24, block, &after);
    EXPECT_EQ (after.getMagnitude (0, after.getNumSamples()), 0.0f);
    engine.shutdown();
}

TEST (NoteRepeatRenderTest, RepeatingPadsRenderWithoutAllocating)
{
    RepeatEngine rig;
    auto& engine = rig.engine;
    for (int pad = 1; pad < 16; ++pad)
        ASSERT_TRUE (engine.getPads().setPadSampleBuffer (track, pad, burst(), 0, 0, "burst", -1));
    engine.getPads().getNoteRepeat().setDivision (9); // 1/64T: many events a block
    engine.getPlayback().play();
    engine.getPads().setNoteRepeatHeld (true);
    for (int pad = 0; pad < 16; ++pad)
        engine.getPads().triggerPad (pad, 1.0f, track, false);

    enginetest::renderBlocks (engine, 4, block); // past the first blocks' set-up
    juce::AudioBuffer<float> out (2, block);
    size_t allocations = 0;
    for (int b = 0; b < 200; ++b)
    {
        juce::AudioSourceChannelInfo info (&out, 0, block);
        testsupport::AllocationCounter counter;
        engine.getNextAudioBlock (info);
        allocations += counter.getTotal();
    }
    EXPECT_EQ (allocations, 0u);
    EXPECT_GT (out.getMagnitude (0, block), 0.0f);
    engine.getPlayback().stop();
}
