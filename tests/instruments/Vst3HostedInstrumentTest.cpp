/*
 * A fake plug-in stands behind the hosted instrument and records the blocks and MIDI that reach
 * it, so the tests can check both sides: what the plug-in was handed and what arrived in the
 * caller's buffer. HostRig builds the pair and keeps a plain pointer to the fake. The tests then
 * render through the instrument and read the recorded chunks, clearing them between steps. For the
 * lock test the fake can also stop inside its state call until the test lets it go.
 */
#include "instruments/Vst3HostedInstrument.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <thread>

using namespace hxv;

namespace
{
/** A plug-in that writes a fixed value per channel and records the MIDI it is handed. */
class FakePlugin final : public juce::AudioPluginInstance
{
public:
    // The channel count picks the output layout: mono, stereo, or unnamed discrete channels for
    // other counts. There is no input bus.
    explicit FakePlugin (int outputChannels)
        : juce::AudioPluginInstance (BusesProperties().withOutput (
            "Out", outputChannels == 1 ? juce::AudioChannelSet::mono()
                   : outputChannels == 2 ? juce::AudioChannelSet::stereo()
                                         : juce::AudioChannelSet::discreteChannels (outputChannels)))
    {
    }

    // One call of processBlock: its length and its events, whose positions count from the start of
    // that call and not from the caller's buffer.
    struct Chunk
    {
        int numSamples = 0;
        std::vector<std::pair<int, juce::MidiMessage>> events;
    };

    // Each channel gets its own level (0.5, 1.0, 1.5 and so on), so a mix shows which channels
    // went into it.
    std::function<float (int channel)> valueFor = [] (int channel) { return (float) (channel + 1) * 0.5f; };
    std::vector<Chunk> chunks;
    // stateEntered tells the test that the state call has begun; stateRelease lets that call
    // finish.
    juce::WaitableEvent stateEntered, stateRelease;
    bool blockInState = false;
    // Recording grows vectors, so the allocation test turns it off to count only the instrument's
    // own allocations.
    bool recording = true;
    juce::MemoryBlock storedState;

    void fillInPluginDescription (juce::PluginDescription& d) const override
    {
        d.name = "Fake";
        d.pluginFormatName = "Fakes";
    }
    const juce::String getName() const override { return "Fake Plugin"; }
    bool isBusesLayoutSupported (const BusesLayout& layout) const override
    {
        // Only layouts with the present number of main outputs are accepted, so the channel count
        // chosen by a test stays in force.
        return layout.getMainOutputChannelSet().size() == getMainBusNumOutputChannels();
    }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        if (! recording)
            return fill (buffer);

        Chunk chunk;
        chunk.numSamples = buffer.getNumSamples();
        for (const auto m : midi)
            chunk.events.emplace_back (m.samplePosition, m.getMessage());
        chunks.push_back (chunk);
        fill (buffer);
    }
    void fill (juce::AudioBuffer<float>& buffer)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), valueFor (c), buffer.getNumSamples());
    }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destination) override
    {
        if (blockInState)
        {
            stateEntered.signal();
            // The wait ends after ten seconds, so a test that fails before signalling does not
            // leave the thread stuck for good.
            stateRelease.wait (10000);
        }
        destination = storedState;
    }
    void setStateInformation (const void* data, int size) override { storedState.replaceAll (data, (size_t) size); }
};

struct HostRig
{
    explicit HostRig (int outputChannels)
    {
        // The pointer is taken before the move, because owned is empty afterwards. The instrument
        // then owns the plug-in, so plugin may only be used while the instrument lives.
        auto owned = std::make_unique<FakePlugin> (outputChannels);
        plugin = owned.get();
        instrument = std::make_unique<Vst3HostedInstrument> (std::move (owned), "vst3:fake_00000001", "", "");
    }

    FakePlugin* plugin;
    std::unique_ptr<Vst3HostedInstrument> instrument;
};

int countControllers (const FakePlugin::Chunk& chunk)
{
    int n = 0;
    for (const auto& [position, message] : chunk.events)
        n += message.isController() ? 1 : 0;
    return n;
}
} // namespace

TEST (Vst3HostedInstrument, NamesFallBackToThePlugin)
{
    HostRig rig (2);
    EXPECT_EQ (rig.instrument->getName(), "Fake Plugin");
    EXPECT_EQ (rig.instrument->getFormatName(), "Fakes") << "the description's format replaces an empty one";
    EXPECT_EQ (rig.instrument->getIdentifier(), "vst3:fake_00000001");

    // With no plug-in the instrument must still take calls: prepare leaves it unprepared, the
    // state is empty, and the format falls back to a fixed name.
    Vst3HostedInstrument empty (nullptr, "vst3:none_00000000", "", "");
    empty.prepareToPlay (48000.0, 256);
    EXPECT_FALSE (empty.isPrepared());
    EXPECT_EQ (empty.getFormatName(), "VST3");
    EXPECT_FALSE (empty.setStateBase64 ("AAAA"));
    EXPECT_EQ (empty.getStateBase64(), "");
}

TEST (Vst3HostedInstrument, MixesPluginChannelsIntoTheCallersBuffer)
{
    struct Case { int pluginChannels, callerChannels; float left, right; };
    // Plug-in channel c carries (c + 1) / 2.
    const Case cases[] = { { 1, 2, 0.5f, 0.5f },  { 1, 1, 0.5f, 0.0f },  { 2, 2, 0.5f, 1.0f }, { 2, 1, 0.75f, 0.0f },
                           { 6, 2, 1.5f, 2.0f },  { 6, 1, 1.75f, 0.0f }, { 3, 2, 1.0f, 1.0f } };

    // Even plug-in channels are averaged into the left and odd ones into the right. Six channels
    // give (0.5 + 1.5 + 2.5) / 3 = 1.5 and (1 + 2 + 3) / 3 = 2. A mono caller gets the average of
    // them all, 10.5 / 6 = 1.75.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.pluginChannels) + " into " + juce::String (c.callerChannels));
        HostRig rig (c.pluginChannels);
        rig.instrument->prepareToPlay (48000.0, 64);
        EXPECT_EQ (rig.instrument->getOutputChannelsToMix(), c.pluginChannels);

        juce::AudioBuffer<float> buffer (c.callerChannels, 64);
        buffer.clear();
        // One sample is set beforehand to tell adding from overwriting.
        buffer.setSample (0, 5, 0.25f);
        juce::MidiBuffer midi;
        rig.instrument->processBlock (buffer, midi, 0, 64);
        EXPECT_FLOAT_EQ (buffer.getSample (0, 0), c.left);
        EXPECT_FLOAT_EQ (buffer.getSample (0, 5), c.left + 0.25f) << "the output is added";
        if (c.callerChannels > 1)
        {
            EXPECT_FLOAT_EQ (buffer.getSample (1, 0), c.right);
        }
    }

    struct Unsafe { float value, mixed; };
    // Finite values are limited to between -4 and 4, while NaN and infinity become silence rather
    // than the limit.
    for (const auto& u : { Unsafe { 10.0f, 4.0f }, Unsafe { -9.0f, -4.0f }, Unsafe { std::nanf (""), 0.0f },
                           Unsafe { INFINITY, 0.0f } })
    {
        HostRig rig (2);
        rig.plugin->valueFor = [&u] (int) { return u.value; };
        rig.instrument->prepareToPlay (48000.0, 64);
        juce::AudioBuffer<float> buffer (2, 64);
        buffer.clear();
        juce::MidiBuffer midi;
        rig.instrument->processBlock (buffer, midi, 0, 64);
        EXPECT_EQ (buffer.getSample (0, 3), u.mixed) << u.value;
    }
}

TEST (Vst3HostedInstrument, ChunksRangesAndTheirMidi)
{
    HostRig rig (2);
    rig.instrument->prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> buffer (2, 200);
    buffer.clear();
    juce::MidiBuffer midi;
    for (int position : { 5, 20, 90, 150, 170 })
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), position);

    // The range covers samples 20 to 169 and is cut at the prepared size of 64, so the chunks
    // start at 20, 84 and 148, the last with 22 samples. The event at 5 lies before the range and
    // the one at 170 just past its end, so neither is delivered.
    rig.instrument->processBlock (buffer, midi, 20, 150);
    ASSERT_EQ (rig.plugin->chunks.size(), 3u);
    EXPECT_EQ (rig.plugin->chunks[0].numSamples, 64);
    EXPECT_EQ (rig.plugin->chunks[2].numSamples, 22);
    ASSERT_EQ (rig.plugin->chunks[0].events.size(), 1u) << "the event before the range stays out";
    EXPECT_EQ (rig.plugin->chunks[0].events[0].first, 0);
    ASSERT_EQ (rig.plugin->chunks[1].events.size(), 1u);
    EXPECT_EQ (rig.plugin->chunks[1].events[0].first, 90 - 84);
    ASSERT_EQ (rig.plugin->chunks[2].events.size(), 1u);
    EXPECT_EQ (rig.plugin->chunks[2].events[0].first, 150 - 148);
    // The samples on either side of the range must stay untouched.
    EXPECT_EQ (buffer.getSample (0, 19), 0.0f);
    EXPECT_EQ (buffer.getSample (0, 20), 0.5f);
    EXPECT_EQ (buffer.getSample (0, 170), 0.0f);

    rig.plugin->chunks.clear();
    juce::AudioBuffer<float> small (2, 64);
    small.clear();
    // The three calls run one sample past the end, start before the buffer, and ask for no
    // samples.
    rig.instrument->processBlock (small, midi, 1, 64);
    rig.instrument->processBlock (small, midi, -1, 10);
    rig.instrument->processBlock (small, midi, 0, 0);
    EXPECT_TRUE (rig.plugin->chunks.empty()) << "a range outside the buffer adds nothing";
    EXPECT_EQ (small.getMagnitude (0, 64), 0.0f);
}

TEST (Vst3HostedInstrument, AllNotesOffBeforePrepareGoesOutOnceWithTheFirstBlock)
{
    HostRig rig (2);
    // There is nothing prepared to run yet, so the request is kept. Preparing does not run the
    // plug-in either; the first block carries the request.
    rig.instrument->sendAllNotesOff();
    rig.instrument->prepareToPlay (48000.0, 64);
    EXPECT_TRUE (rig.plugin->chunks.empty());

    juce::AudioBuffer<float> buffer (2, 128);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 64, 1.0f), 0);
    rig.instrument->processBlock (buffer, midi, 0, 128);
    ASSERT_EQ (rig.plugin->chunks.size(), 2u);
    const auto& first = rig.plugin->chunks[0];
    // Two controllers on each of 16 channels, plus the block's own note-on.
    ASSERT_EQ (first.events.size(), 33u);
    EXPECT_EQ (countControllers (first), 32);
    for (int channel = 1; channel <= 16; ++channel)
    {
        // The messages come in pairs per channel: channel 3 has entries 4 and 5. Controller 123 is
        // MIDI's all-notes-off and 120 its all-sound-off, which also cuts releasing notes.
        const auto& a = first.events[(size_t) (channel - 1) * 2].second;
        const auto& b = first.events[(size_t) (channel - 1) * 2 + 1].second;
        EXPECT_TRUE (a.getChannel() == channel && a.getControllerNumber() == 123 && a.getControllerValue() == 0);
        EXPECT_TRUE (b.getChannel() == channel && b.getControllerNumber() == 120 && b.getControllerValue() == 0);
    }
    EXPECT_TRUE (first.events.back().second.isNoteOn()) << "ahead of the block's own events";
    // The 128 samples take two chunks, and only the first may carry the controllers.
    EXPECT_EQ (countControllers (rig.plugin->chunks[1]), 0);

    rig.plugin->chunks.clear();
    rig.instrument->processBlock (buffer, midi, 0, 64);
    EXPECT_EQ (countControllers (rig.plugin->chunks[0]), 0) << "only once";

    rig.plugin->chunks.clear();
    rig.instrument->sendAllNotesOff();
    ASSERT_EQ (rig.plugin->chunks.size(), 1u) << "when prepared it runs at once on its own buffer";
    EXPECT_EQ (countControllers (rig.plugin->chunks[0]), 32);
    EXPECT_EQ (rig.plugin->chunks[0].numSamples, 32);
}

TEST (Vst3HostedInstrument, StateTravelsAsBase64)
{
    HostRig rig (2);
    rig.instrument->prepareToPlay (44100.0, 32);
    const char bytes[] = { 1, 2, 3, 4, 5 };
    rig.plugin->storedState.replaceAll (bytes, sizeof (bytes));
    const auto state = rig.instrument->getStateBase64();
    EXPECT_EQ (state, "AQIDBAU=");

    // Emptying the fake's state first makes a wrongly accepted string visible, since it would
    // store something.
    rig.plugin->storedState.reset();
    for (const auto* bad : { "", "   ", "!!!not base64!!!" })
        EXPECT_FALSE (rig.instrument->setStateBase64 (bad)) << bad;
    EXPECT_TRUE (rig.plugin->storedState.isEmpty()) << "a refused state leaves the plug-in alone";

    // Spaces and line ends around the text are ignored, so a state with whitespace around it still
    // loads.
    EXPECT_TRUE (rig.instrument->setStateBase64 ("  " + state + "\n"));
    EXPECT_EQ (rig.plugin->storedState, juce::MemoryBlock (bytes, sizeof (bytes)));
}

TEST (Vst3HostedInstrument, ABusyLockSkipsTheBlockButKeepsItsMidi)
{
    HostRig rig (2);
    rig.instrument->prepareToPlay (48000.0, 64);
    rig.plugin->blockInState = true;
    // The saver thread stops inside the plug-in's state call, which keeps the instrument's lock
    // taken. Waiting for stateEntered makes sure it has got that far before the block is rendered.
    std::thread saver ([&] { rig.instrument->getStateBase64(); });
    ASSERT_TRUE (rig.plugin->stateEntered.wait (10000));

    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 40);
    {
        // The counter covers only the skipped block: keeping its MIDI for later must not allocate
        // on the audio thread.
        testsupport::AllocationCounter counter;
        rig.instrument->processBlock (buffer, midi, 0, 64);
        EXPECT_EQ (counter.getTotal(), 0u);
    }
    EXPECT_EQ (buffer.getMagnitude (0, 64), 0.0f) << "the skipped block stays silent";
    EXPECT_TRUE (rig.plugin->chunks.empty());

    // The release must come before the join, which would otherwise sit out the fake's ten-second
    // wait.
    rig.plugin->stateRelease.signal();
    saver.join();

    juce::MidiBuffer next;
    next.addEvent (juce::MidiMessage::noteOn (1, 62, 1.0f), 10);
    // The lock is free again, so this block carries both the kept event and its own. The note-off
    // from position 40 of the skipped block is already late and moves to 0, while the new note
    // keeps its position.
    rig.instrument->processBlock (buffer, next, 0, 64);
    ASSERT_EQ (rig.plugin->chunks.size(), 1u);
    const auto& events = rig.plugin->chunks[0].events;
    ASSERT_EQ (events.size(), 2u);
    EXPECT_TRUE (events[0].second.isNoteOff()) << "the held-back note-off arrives first, at sample 0";
    EXPECT_EQ (events[0].first, 0);
    EXPECT_TRUE (events[1].second.isNoteOn());
    EXPECT_EQ (events[1].first, 10);

    rig.instrument->setNonRealtime (true);
    rig.plugin->chunks.clear();
    rig.instrument->processBlock (buffer, next, 0, 64);
    EXPECT_EQ (rig.plugin->chunks.size(), 1u) << "offline rendering waits for the lock";
}

TEST (Vst3HostedInstrument, RenderingAllocatesNothing)
{
    // Six channels into two takes the mixing path, and blocks of 512 against a prepared size of
    // 128 take the chunking path, so both are covered by the count.
    HostRig rig (6);
    rig.plugin->recording = false;
    rig.instrument->prepareToPlay (48000.0, 128);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    // The test's own MIDI buffer gets its space in advance. The 40 notes lie 12 samples apart, the
    // last at 468, so they spread over the four chunks.
    midi.ensureSize (4096);
    for (int i = 0; i < 40; ++i)
        midi.addEvent (juce::MidiMessage::noteOn (1, 40 + i, 0.5f), i * 12);
    // On a prepared instrument this runs the plug-in at once, so it happens before counting
    // starts.
    rig.instrument->sendAllNotesOff();

    testsupport::AllocationCounter counter;
    for (int block = 0; block < 4; ++block)
        rig.instrument->processBlock (buffer, midi, 0, 512);
    EXPECT_EQ (counter.getTotal(), 0u);
}
