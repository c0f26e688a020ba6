/*
 * Tests the effect chain that is built from a JSON array of units: which entries become units,
 * which values they take, how audio is processed and how edits are written back. Most tests build
 * a chain through the helpers, then either read its units or run a buffer through process. Edits
 * go through setParameter, which addresses a unit by id and marks the chain dirty when it accepts
 * a value. getStateJson returns the source text while the chain is clean and merges current values
 * into it afterwards, so tests of written-back values make an edit first.
 */
#include "ProcessorTestSupport.h"

#include "dsp/DelayProcessor.h"
#include "dsp/EQProcessor.h"
#include "dsp/GainProcessor.h"
#include "dsp/ReverbProcessor.h"
#include "dsp/TrackFxChain.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// A non-array is reported as a test failure with its text, but the value is still returned and the
// test carries on.
juce::var parse (const juce::String& json)
{
    auto value = juce::JSON::parse (json);
    EXPECT_TRUE (value.isArray()) << json;
    return value;
}

// The result is null when no entry yields a unit, so a test that expects a chain from doubtful
// input asserts on it before dereferencing.
std::shared_ptr<hxv::TrackFxChain> build (const juce::String& json, double rate = 48000.0, int block = 256)
{
    return hxv::buildTrackFxChain (parse (json), rate, block);
}

// The index is the position in the JSON array, which differs from the position in units as soon as
// an earlier entry was dropped.
juce::var parametersOf (const juce::String& stateJson, int index)
{
    return juce::JSON::parse (stateJson)[index]["parameters"];
}

// A stereo signal with both mid and side content.
juce::AudioBuffer<float> makeStereo (int samples)
{
    // Scaling and offsetting the right channel keeps it from equalling the left. Where both start
    // at 0.4, the right becomes 0.2, which gives mid 0.3 and side 0.1.
    auto buffer = dsptest::makeSine (2, samples, 440.0, 48000.0, 0.4f);

    for (int i = 0; i < samples; ++i)
        buffer.setSample (1, i, 0.25f * buffer.getSample (1, i) + 0.1f);

    return buffer;
}
} // namespace

TEST (TrackFxChain, BuildsEveryTypeFromItsAliases)
{
    // The pairs hold the type as written in the JSON and the processor name it must lead to. " EQ
    // " and "Width" also show that surrounding spaces and letter case do not matter.
    const std::pair<const char*, const char*> cases[] = {
        { "eq", "EQ" }, { " EQ ", "EQ" }, { "equalizer", "EQ" },
        { "compressor", "Compressor" }, { "comp", "Compressor" },
        { "reverb", "Reverb" }, { "rev", "Reverb" },
        { "delay", "Delay" },
        { "saturation", "Saturation" }, { "sat", "Saturation" }, { "distortion", "Saturation" }, { "tape", "Saturation" },
        { "limiter", "Limiter" }, { "lim", "Limiter" },
        { "clipper", "Clipper" }, { "clip", "Clipper" },
        { "transient", "Transient Shaper" }, { "tran", "Transient Shaper" }, { "transient_shaper", "Transient Shaper" },
        { "multiband", "Multiband Crossover" }, { "xover", "Multiband Crossover" }, { "mb", "Multiband Crossover" },
        { "gain", "Gain" }, { "pan", "Pan" },
        { "ms", "M/S Processor" }, { "midside", "M/S Processor" }, { "mid_side", "M/S Processor" },
        { "stereowidth", "M/S Processor" }, { "stereo_width", "M/S Processor" }, { "Width", "M/S Processor" },
        { "filter", "Filter" }, { "chorus", "Chorus" },
    };

    for (auto& [type, name] : cases)
    {
        SCOPED_TRACE (type);
        auto chain = build ("[{\"type\": \"" + juce::String (type) + "\"}]");
        ASSERT_NE (chain, nullptr);
        ASSERT_EQ (chain->units.size(), 1u);
        auto& unit = *chain->units.front();
        EXPECT_EQ (unit.processor->getName(), name);
        EXPECT_TRUE (unit.enabled);
        EXPECT_TRUE (unit.processor->enabled);
        // The unit keeps the alias it was given, trimmed and in lower case, not the processor's
        // name: "comp" stays "comp" although the processor is called "Compressor".
        EXPECT_EQ (unit.type, juce::String (type).trim().toLowerCase());
        // The JSON gives no id here, so the builder has to generate one of 32 hex digits, which
        // makes the unit addressable by setParameter.
        EXPECT_EQ (unit.id.length(), 32);
        EXPECT_TRUE (unit.id.containsOnly ("0123456789abcdef"));
        EXPECT_EQ (unit.processor->getTotalNumInputChannels(), 2);
        EXPECT_EQ (unit.processor->getSampleRate(), 48000.0);
        // Only reverb, delay and chorus ring on after their input; the aliases are compared
        // literally, so a new alias for one of them must be added here as well.
        EXPECT_EQ (unit.hasTail, juce::String (type) == "reverb" || juce::String (type) == "rev"
                                     || juce::String (type) == "delay" || juce::String (type) == "chorus");
    }
}

TEST (TrackFxChain, DropsWhatItCannotBuild)
{
    // These two call the builder directly because the parse helper would itself report a failure
    // for anything but an array.
    EXPECT_EQ (hxv::buildTrackFxChain (juce::var(), 48000.0, 256), nullptr);
    EXPECT_EQ (hxv::buildTrackFxChain (juce::var ("eq"), 48000.0, 256), nullptr);
    EXPECT_EQ (build ("[]"), nullptr);
    EXPECT_EQ (build ("[{\"type\": \"wobbler\"}]"), nullptr);
    // A blank type, a bare number and an object without a type are all skipped, and a list with
    // nothing left gives null, not an empty chain.
    EXPECT_EQ (build ("[{\"type\": \"  \"}, 3, {\"parameters\": {}}]"), nullptr);

    auto chain = build ("[{\"type\": \"wobbler\"}, {\"type\": \"gain\", \"id\": \"g1\"}]");
    ASSERT_NE (chain, nullptr);
    ASSERT_EQ (chain->units.size(), 1u);
    // The gain unit is first in units but came from array entry 1. That source position must
    // survive the dropped entry, since state is written back by position.
    EXPECT_EQ (chain->units[0]->sourceIndex, 1);
    EXPECT_EQ (chain->units[0]->id, "g1");
}

TEST (TrackFxChain, NormalisesRateAndBlockSize)
{
    struct Case
    {
        double rate;
        int block;
        double expectedRate;
        int expectedBlock;
    };

    // A rate of zero or below falls back to 44100. A block of 10 is raised to the minimum of 64,
    // while a block of 0 counts as unspecified and becomes 512. Valid values pass unchanged.
    for (auto c : { Case { 0.0, 10, 44100.0, 64 }, Case { -1.0, 0, 44100.0, 512 }, Case { 96000.0, 1024, 96000.0, 1024 } })
    {
        SCOPED_TRACE (c.block);
        auto chain = build ("[{\"type\": \"eq\"}]", c.rate, c.block);
        EXPECT_EQ (chain->sampleRate, c.expectedRate);
        EXPECT_EQ (chain->blockSize, c.expectedBlock);
        // The scratch buffer holds two blocks' worth of samples, so the raised block of 10 needs 2
        // * 64 = 128.
        EXPECT_EQ (chain->midSideScratch.getNumSamples(), 2 * c.expectedBlock);
        EXPECT_EQ (chain->units[0]->processor->getBlockSize(), c.expectedBlock);
    }
}

TEST (TrackFxChain, AppliesBuilderDefaultsAndParameters)
{
    struct Case
    {
        const char* json;
        // Keys are looked up in the written-back parameters, so they may differ from the keys in
        // the input JSON.
        std::vector<std::pair<const char*, double>> expected;
    };

    // A dirty chain writes every processor value back, which shows what the builder applied.
    const Case cases[] = {
        { R"([{"type": "comp", "id": "u"}])", { { "threshold", -18.0 }, { "ratio", 4.0 }, { "attack", 12.0 }, { "release", 140.0 } } },
        { R"([{"type": "delay", "id": "u"}])", { { "time_ms", 280.0 }, { "feedback", 0.38 }, { "mix", 0.3 } } },
        { R"([{"type": "delay", "id": "u", "parameters": {"time": 5000}}])", { { "time", 2000.0 } } },
        { R"([{"type": "delay", "id": "u", "parameters": {"time_ms": 0.5}}])", { { "time_ms", 1.0 } } },
        { R"([{"type": "delay", "id": "u", "parameters": {"time_ms": 90, "time": 400}}])", { { "time_ms", 90.0 }, { "time", 400.0 } } },
        { R"([{"type": "delay", "id": "u", "parameters": {"time_ms": null, "time": 400}}])", { { "time", 400.0 } } },
        { R"([{"type": "reverb", "id": "u", "parameters": {"mix": 0.5}}])", { { "mix", 0.5 }, { "damping", 0.45 } } },
        { R"([{"type": "reverb", "id": "u", "parameters": {"wet": 0.2}}])", { { "wet", 0.2 }, { "dry", 0.7 } } },
        { R"([{"type": "lim", "id": "u", "parameters": {"threshold": -4}}])", { { "threshold", -4.0 }, { "release", 80.0 } } },
        { R"([{"type": "sat", "id": "u", "parameters": {"drive": 60}}])", { { "drive", 60.0 }, { "mix", 0.5 } } },
        { R"([{"type": "clip", "id": "u", "parameters": {"drive": 30, "delta_mode": 1}}])", { { "drive_db", 24.0 }, { "delta", 1.0 }, { "delta_mode", 1.0 } } },
        { R"([{"type": "mb", "id": "u", "parameters": {"xo1_hz": 250, "solo": 2.5}}])", { { "xover_low_hz", 250.0 }, { "xo1_hz", 250.0 }, { "band_solo", 3.0 } } },
        { R"([{"type": "gain", "id": "u", "parameters": {"gain_db": -80}}])", { { "gain_db", -60.0 } } },
        { R"([{"type": "width", "id": "u", "parameters": {"bass_mono_hz": 20}}])", { { "xover_hz", 0.0 }, { "width", 1.0 } } },
        { R"([{"type": "filter", "id": "u"}])", { { "cutoff", 0.7 }, { "resonance", 0.25 }, { "mix", 1.0 } } },
        { R"([{"type": "chorus", "id": "u", "parameters": {"rate": 50}}])", { { "rate", 10.0 }, { "depth", 0.45 }, { "mix", 0.35 } } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.json);
        auto chain = build (c.json);
        ASSERT_NE (chain, nullptr);
        // This edit only serves to mark the chain dirty. Without it getStateJson would return the
        // source, where the defaults do not appear.
        ASSERT_TRUE (chain->setParameter ("u", "routing", 0.0f));
        const auto parameters = parametersOf (chain->getStateJson(), 0);

        for (auto& [key, value] : c.expected)
            EXPECT_NEAR ((double) parameters[key], value, 1e-5) << key;
    }

    // The reverb's chain default room size is not a given one: it is not written back.
    auto reverb = build (R"([{"type": "reverb", "id": "u"}])");
    // An edit to a different parameter makes the chain dirty, so the missing room_size below
    // cannot be explained by an unchanged source.
    ASSERT_TRUE (reverb->setParameter ("u", "damping", 0.2f));
    EXPECT_FALSE (parametersOf (reverb->getStateJson(), 0).hasProperty ("room_size"));
    auto* reverbProcessor = dynamic_cast<Audio::ReverbProcessor*> (reverb->units[0]->processor.get());
    // The default is nevertheless in force inside the processor, which is why the value is read
    // there and not from the state.
    EXPECT_NEAR (reverbProcessor->getFrameworkParameters().roomSize, 0.55f, 1e-6);
}

TEST (TrackFxChain, UnitGainsFromMakeupOutputAndLimiterGain)
{
    // All three values lie outside their limits. Makeup 30 is held at 24 dB, a factor of about
    // 15.85; output -20 is held at -12 dB, about 0.251; a limiter gain of -5 is held at 0 dB,
    // exactly 1. Compressor and saturation gains apply after the unit, the limiter's before it.
    auto chain = build (R"([{"type": "comp", "id": "c", "parameters": {"makeup": 30}},
                            {"type": "tape", "id": "s", "parameters": {"output_db": -20}},
                            {"type": "lim", "id": "l", "parameters": {"gain": -5}}])");
    ASSERT_EQ (chain->units.size(), 3u);
    EXPECT_NEAR (chain->units[0]->outputGain.load(), std::pow (10.0f, 24.0f / 20.0f), 1e-4);
    EXPECT_NEAR (chain->units[1]->outputGain.load(), std::pow (10.0f, -12.0f / 20.0f), 1e-6);
    EXPECT_FLOAT_EQ (chain->units[2]->inputGain.load(), 1.0f);

    // Later edits are limited just like the values in the JSON: -20 ends at -12 dB.
    EXPECT_TRUE (chain->setParameter ("c", "makeup", -20.0f));
    EXPECT_NEAR (chain->units[0]->outputGain.load(), std::pow (10.0f, -12.0f / 20.0f), 1e-6);
    EXPECT_TRUE (chain->setParameter ("l", "gain", 6.0f));
    EXPECT_NEAR (chain->units[2]->inputGain.load(), 1.9952623f, 1e-5);

    const auto state = juce::JSON::parse (chain->getStateJson());
    EXPECT_NEAR ((double) state[0]["parameters"]["makeup"], -12.0, 1e-4);
    // The source said output_db, but the value is written back under output.
    EXPECT_NEAR ((double) state[1]["parameters"]["output"], -12.0, 1e-4);
    EXPECT_NEAR ((double) state[2]["parameters"]["gain"], 6.0, 1e-4);
}

TEST (TrackFxChain, SetParameterRefusesBadInputWithoutMarkingDirty)
{
    // The second unit has no id in its source, which the empty-id check and the write-back further
    // down rely on.
    auto chain = build (R"([{"type": "eq", "id": "a"}, {"type": "gain"}])");
    EXPECT_FALSE (chain->setParameter ("a", "low_gain", std::numeric_limits<float>::quiet_NaN()));
    EXPECT_FALSE (chain->setParameter ("a", "no_such_key", 1.0f));
    EXPECT_FALSE (chain->setParameter ("missing", "low_gain", 1.0f));
    // An empty id must not match the gain unit just because its source has no id.
    EXPECT_FALSE (chain->setParameter ("", "gain", 1.0f));
    EXPECT_FALSE (chain->setParameter ("a", "", 1.0f));
    EXPECT_FALSE (chain->dirty.load());
    // After nothing but refused edits the state is still the source text itself.
    EXPECT_EQ (chain->getStateJson(), chain->sourceJson);

    // The unit without an id still writes back, found by its position.
    EXPECT_TRUE (chain->setParameter (chain->units[1]->id, "gain", -6.0f));
    EXPECT_TRUE (chain->setParameter ("a", "low_gain", 4.0f));
    EXPECT_TRUE (chain->dirty.load());
    const auto state = juce::JSON::parse (chain->getStateJson());
    EXPECT_NEAR ((double) state[0]["parameters"]["low_gain"], 4.0, 1e-6);
    EXPECT_NEAR ((double) state[1]["parameters"]["gain"], -6.0, 1e-4);
    // A generated id stays internal; writing it back would add a property the source never had.
    EXPECT_FALSE (state[1].hasProperty ("id"));
}

TEST (TrackFxChain, StateJsonKeepsTheSourceUntilAnEdit)
{
    // The JSON mixes what the builder understands with what it does not: an extra property, a text
    // parameter and an entry of unknown type. All of them have to survive an edit.
    const juce::String json = R"([{"type": "EQ", "id": "e", "enabled": false, "extra": "kept",
                                   "parameters": {"low_gain": 3, "note": "x"}}, {"type": "unknown", "id": "z"}])";
    auto chain = build (json);
    ASSERT_NE (chain, nullptr);
    // The comparison needs the same formatting as the chain uses: a single line and up to 15
    // decimals.
    EXPECT_EQ (chain->getStateJson(), juce::JSON::toString (parse (json), true, 15));
    // The only unit built is disabled, and the unknown entry yields none.
    EXPECT_FALSE (chain->hasActiveUnits());

    ASSERT_TRUE (chain->setParameter ("e", "routing", 2.0f));
    const auto state = juce::JSON::parse (chain->getStateJson());
    EXPECT_EQ ((int) state[0]["parameters"]["routing"], 2);
    EXPECT_EQ (state[0]["parameters"]["note"].toString(), "x");
    EXPECT_EQ (state[0]["extra"].toString(), "kept");
    EXPECT_EQ (state[0]["type"].toString(), "EQ");
    EXPECT_NEAR ((double) state[0]["parameters"]["low_gain"], 3.0, 1e-6);
    // The unknown entry still sits at index 1, because an edit is merged into the source array and
    // the array is not rebuilt from the units.
    EXPECT_EQ (state[1]["type"].toString(), "unknown");
    EXPECT_EQ (state.size(), 2);
}

TEST (TrackFxChain, RoutingIsRoundedAndClamped)
{
    struct Case
    {
        const char* json;
        int expected;
    };

    // Values round to the nearest integer and are held within 0 to 2: 1.6 gives 2, 1.2 gives 1, -3
    // gives 0 and 9 gives 2. A routing beside the type is used when the parameters have none, the
    // one in the parameters wins when both exist, and null falls back to 0.
    const Case cases[] = {
        { R"([{"type": "gain", "parameters": {"routing": 1.6}}])", 2 },
        { R"([{"type": "gain", "parameters": {"routing": -3}}])", 0 },
        { R"([{"type": "gain", "parameters": {"routing": 1.2}}])", 1 },
        { R"([{"type": "gain", "parameters": {"routing": 9}}])", 2 },
        { R"([{"type": "gain", "routing": 1}])", 1 },
        { R"([{"type": "gain", "routing": 1, "parameters": {"routing": 2}}])", 2 },
        { R"([{"type": "gain", "parameters": {"routing": null}}])", 0 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.json);
        EXPECT_EQ (build (c.json)->units[0]->routing.load(), c.expected);
    }
}

TEST (TrackFxChain, MidOnlyAndSideOnlyRouting)
{
    struct Case
    {
        int routing;
        const char* what;
    };

    const auto input = makeStereo (1024);

    for (auto c : { Case { 0, "stereo" }, Case { 1, "mid only" }, Case { 2, "side only" } })
    {
        SCOPED_TRACE (c.what);
        // A gain of zero removes exactly the part the unit is routed to, so what remains shows
        // which part was processed.
        auto chain = build ("[{\"type\": \"gain\", \"parameters\": {\"gain_linear\": 0, \"routing\": "
                            + juce::String (c.routing) + "}}]");
        // process works in place, so each routing starts from a fresh copy and the input stays
        // available for the expected values.
        auto buffer = input;
        juce::MidiBuffer midi;
        chain->process (buffer, 0, 1024, midi);

        for (int i = 0; i < 1024; i += 17)
        {
            const float mid = (input.getSample (0, i) + input.getSample (1, i)) * 0.5f;
            const float side = (input.getSample (0, i) - input.getSample (1, i)) * 0.5f;
            // With left 0.4 and right 0.2, mid is 0.3 and side is 0.1. Removing the mid leaves 0.1
            // and -0.1; removing the side leaves 0.3 in both channels.
            const float expectedLeft = c.routing == 0 ? 0.0f : c.routing == 1 ? side : mid;
            const float expectedRight = c.routing == 0 ? 0.0f : c.routing == 1 ? -side : mid;
            ASSERT_NEAR (buffer.getSample (0, i), expectedLeft, 1e-6) << i;
            ASSERT_NEAR (buffer.getSample (1, i), expectedRight, 1e-6) << i;
        }
    }

    // A side-only unit on a one-channel buffer processes it as stereo.
    auto chain = build (R"([{"type": "gain", "parameters": {"gain_linear": 0.5, "routing": 2}}])");
    juce::AudioBuffer<float> mono (1, 64);
    juce::FloatVectorOperations::fill (mono.getWritePointer (0), 0.8f, 64);
    juce::MidiBuffer midi;
    chain->process (mono, 0, 64, midi);
    // One channel has no side signal, so honouring the routing would leave 0.8; the halved 0.4
    // proves that the unit processed the channel itself.
    EXPECT_NEAR (mono.getSample (0, 63), 0.4f, 1e-6);
}

TEST (TrackFxChain, ProcessesOnlyTheRangeAndCleansNonFinite)
{
    // The prepared block is 64, so the range processed below is also longer than one block.
    auto chain = build (R"([{"type": "gain", "parameters": {"gain_linear": 2}}])", 48000.0, 64);
    juce::AudioBuffer<float> buffer (3, 300);
    buffer.clear();

    for (int ch = 0; ch < 3; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 1.0f, 300);

    // Doubling infinity leaves it infinite, so the zero expected at this sample can only come from
    // the chain's own clean-up.
    buffer.setSample (1, 150, std::numeric_limits<float>::infinity());
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
    // Only 200 samples remain after 100, so the request for 500 is cut to the end of the buffer.
    // Sample 99 lies just outside the range and 299 is the last one inside.
    chain->process (buffer, 100, 500, midi);

    EXPECT_EQ (buffer.getSample (0, 99), 1.0f);
    EXPECT_EQ (buffer.getSample (0, 100), 2.0f);
    EXPECT_EQ (buffer.getSample (0, 299), 2.0f);
    EXPECT_EQ (buffer.getSample (1, 150), 0.0f);
    // Only the first two channels are processed; a third keeps its content.
    EXPECT_EQ (buffer.getSample (2, 200), 1.0f);
    // The note added above must be gone after processing.
    EXPECT_TRUE (midi.isEmpty());

    // A negative start, a start at the buffer's end and a count of zero each leave the whole
    // buffer as it was.
    for (auto [start, count] : { std::pair { -1, 10 }, std::pair { 300, 10 }, std::pair { 0, 0 } })
    {
        auto untouched = buffer;
        chain->process (untouched, start, count, midi);
        EXPECT_TRUE (dsptest::identical (untouched, buffer, 0));
    }

    // With a gain of 0 the unit would silence the buffer if it ran, so unchanged audio proves that
    // it was bypassed.
    auto disabled = build (R"([{"type": "gain", "enabled": false, "parameters": {"gain_linear": 0}}])");
    EXPECT_FALSE (disabled->hasActiveUnits());
    auto untouched = buffer;
    disabled->process (untouched, 0, 300, midi);
    EXPECT_TRUE (dsptest::identical (untouched, buffer, 0));
}

TEST (TrackFxChain, TailAndReverbFlags)
{
    // One unit with a tail is enough, wherever it stands in the chain.
    EXPECT_TRUE (build (R"([{"type": "eq"}, {"type": "delay"}])")->hasTailUnit);
    EXPECT_TRUE (build (R"([{"type": "chorus"}])")->hasTimeBasedUnit());
    // A disabled reverb counts neither as a tail nor as an active reverb.
    EXPECT_FALSE (build (R"([{"type": "reverb", "enabled": false}])")->hasTailUnit);
    EXPECT_FALSE (build (R"([{"type": "reverb", "enabled": false}])")->hasActiveReverb());
    EXPECT_TRUE (build (R"([{"type": "rev"}])")->hasActiveReverb());
    // A delay has a tail, but the reverb flag is about the type of unit and not about tails in
    // general.
    EXPECT_FALSE (build (R"([{"type": "delay"}])")->hasActiveReverb());
}

TEST (TrackFxChain, ProcessesWithoutAllocationWhileTheMessageThreadEdits)
{
    auto chain = build (R"([{"type": "eq", "id": "eq", "parameters": {"low_gain": 3}},
                            {"type": "comp", "id": "comp", "parameters": {"routing": 1}},
                            {"type": "sat", "id": "sat"},
                            {"type": "multiband", "id": "mb"},
                            {"type": "clipper", "id": "clip", "parameters": {"oversample": 1}},
                            {"type": "transient", "id": "tran", "parameters": {"attack_db": 6}},
                            {"type": "reverb", "id": "rev", "parameters": {"routing": 2}},
                            {"type": "width", "id": "ms", "parameters": {"bass_mono_hz": 120}},
                            {"type": "chorus", "id": "ch"},
                            {"type": "filter", "id": "f", "parameters": {"mix": 0.5}},
                            {"type": "limiter", "id": "lim", "parameters": {"gain": 3}}])",
                        48000.0, 256);
    // This has to come before the thread starts: a fatal assertion returns from the test, and
    // destroying a thread that is still joinable terminates the program. While the editor runs,
    // only non-fatal checks are used.
    ASSERT_EQ (chain->units.size(), 11u);

    auto buffer = makeStereo (1024);
    juce::MidiBuffer midi;
    std::atomic<bool> stop { false };

    // The editing thread allocates freely (strings, JSON); only the processing thread is counted.
    std::thread editor ([&]
                        {
                            // The edits reach plain parameters, a crossover frequency, the routing
                            // of a unit and the limiter's input gain, while getStateJson reads the
                            // same chain. The remainders keep values moving, for example routing
                            // through 0, 1 and 2.
                            for (int i = 0; ! stop.load(); ++i)
                            {
                                chain->setParameter ("eq", "mid_gain", (float) (i % 12));
                                chain->setParameter ("mb", "xover_low_hz", 100.0f + (float) (i % 50));
                                chain->setParameter ("ms", "width", 0.5f + 0.01f * (float) (i % 100));
                                chain->setParameter ("comp", "routing", (float) (i % 3));
                                chain->setParameter ("lim", "gain", (float) (i % 6));
                                chain->getStateJson();
                            }
                        });

    {
        // The counter is created after the setup above, so building the chain, the signal and the
        // thread is not included.
        testsupport::AllocationCounter counter;

        for (int block = 0; block < 200; ++block)
        {
            // Even rounds use the prepared 256 samples and odd ones four times as many, so
            // splitting a long range must not allocate either.
            chain->process (buffer, 0, block % 2 == 0 ? 256 : 1024, midi); // and longer than prepared
            // Starting at 3 with 97 samples covers a range that is neither aligned nor a whole
            // block.
            chain->process (buffer, 3, 97, midi);
        }

        EXPECT_EQ (counter.getTotal(), 0u);
    }

    // The flag must be set before the join, because the editor's loop ends only on it.
    stop.store (true);
    editor.join();
    EXPECT_TRUE (dsptest::allFinite (buffer));
    EXPECT_TRUE (chain->dirty.load());
}

TEST (TrackFxChain, ParameterChangeReachesTheNextBlock)
{
    auto chain = build (R"([{"type": "gain", "id": "g"}])", 48000.0, 64);
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (2, 64);

    // Refilling with ones before each call keeps gains from multiplying up over blocks, as process
    // works in place. The last sample then equals the gain reached at the end of the final block.
    auto levelAfterBlocks = [&] (int blocks)
    {
        for (int b = 0; b < blocks; ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 1.0f, 64);

            chain->process (buffer, 0, 64, midi);
        }

        return buffer.getSample (0, 63);
    };

    EXPECT_FLOAT_EQ (levelAfterBlocks (1), 1.0f);
    ASSERT_TRUE (chain->setParameter ("g", "gain_linear", 0.5f));
    // The new gain is approached smoothly: after one block of 64 samples, about 1.3 ms, the level
    // has left 1.0 but not yet reached 0.5.
    const float first = levelAfterBlocks (1);
    EXPECT_LT (first, 1.0f);
    EXPECT_GT (first, 0.5f);
    // Sixty more blocks are 3840 samples, or 80 ms at 48 kHz, by which time the gain must have
    // settled.
    EXPECT_NEAR (levelAfterBlocks (60), 0.5f, 1e-6);
}
