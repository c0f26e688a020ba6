/*
 * Checks the two parameter calls the processors share: setParameter, which takes a key and a
 * float, and writeParameters, which puts the current values into a juce::DynamicObject. Table rows
 * name a processor, makeProcessor builds a new one from the shared list, and the test sets values
 * and reads them back out of the written object. The tables cover clamping, key names and their
 * order, refusal of bad input, and which of several names for one value gets written. Saturation's
 * type is read through its getter instead, because it is not among the keys written to an empty
 * object.
 */
#include "ProcessorTestSupport.h"

#include "dsp/SaturationProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using dsptest::allProcessors;

namespace
{
// Returns a new instance from the first entry whose name matches exactly. An unknown name records
// a non-fatal failure and yields null; the tests dereference the result straight away, so names in
// the tables must match those in allProcessors.
std::unique_ptr<Audio::ProcessorBase> makeProcessor (const juce::String& name)
{
    // The list is returned by value and lives until the loop ends. The processor that make returns
    // is owned by the caller and does not depend on it.
    for (auto& processorCase : allProcessors())
        if (processorCase.name == name)
            return processorCase.make();

    ADD_FAILURE() << "no processor named " << name;
    return nullptr;
}

// Flattens an object into one string such as "wet=0.3 dry=0.7 ". Properties come in the order they
// were added, so comparing two of these strings checks names, order and printed values at once.
juce::String describe (juce::DynamicObject& object)
{
    juce::String text;

    for (auto& property : object.getProperties())
        text << property.name.toString() << "=" << property.value.toString() << " ";

    return text;
}
} // namespace

// Sets one value per row on a new processor and reads it back. Out-of-range numbers are accepted
// and limited, so setParameter must return true even for them.
TEST (ProcessorParameters, ClampsToRangeAndWritesBack)
{
    struct Case
    {
        const char* processor;
        const char* key;
        float value;
        // The name the value appears under in an empty object. It differs from key where key is an
        // alias: "time" is set on the delay but read back as "time_ms".
        const char* writtenKey;
        double expected;
    };

    // Most rows sit outside a limit and expect the limit itself. A few follow other rules. A
    // gain_linear of 10 would be 20 dB, but the expected 12.0412 dB is 20 * log10(4). Filter
    // cutoff has two ranges: 0.7 is kept and 1.5 falls to 1.0, while 2.0 rises to 40 and 100000
    // falls to 18000. An xover_hz of 30 becomes 0 instead of a lower limit. Switches and band_solo
    // round, so 0.49 gives 0, 0.5 gives 1 and 2.5 gives 3.
    const Case cases[] = {
        { "Reverb", "room_size", 1.5f, "room_size", 1.0 },
        { "Reverb", "room_size", -0.5f, "room_size", 0.0 },
        { "Reverb", "decay", 0.1f, "decay", 0.2 },
        { "Reverb", "decay", 25.0f, "decay", 10.0 },
        { "Reverb", "damping", 2.0f, "damping", 1.0 },
        { "Reverb", "wet", -1.0f, "wet", 0.0 },
        { "Reverb", "dry", 3.0f, "dry", 1.0 },
        { "Reverb", "mix", 0.6f, "mix", 0.6 },
        { "Reverb", "width", 5.0f, "width", 1.0 },
        { "Delay", "time", 0.5f, "time_ms", 1.0 },
        { "Delay", "delay_time", 5000.0f, "time_ms", 2000.0 },
        { "Delay", "time_ms", 120.0f, "time_ms", 120.0 },
        { "Delay", "feedback", 1.2f, "feedback", 0.95 },
        { "Delay", "wet", 2.0f, "wet", 1.0 },
        { "Delay", "dry", -1.0f, "dry", 0.0 },
        { "Delay", "mix", 1.4f, "mix", 1.0 },
        { "EQ", "low_gain", -30.0f, "low_gain", -12.0 },
        { "EQ", "mid_gain", 30.0f, "mid_gain", 12.0 },
        { "EQ", "high_gain", 5.0f, "high_gain", 5.0 },
        { "EQ", "low_freq", 20.0f, "low_freq", 40.0 },
        { "EQ", "low_freq", 900.0f, "low_freq", 800.0 },
        { "EQ", "high_freq", 20000.0f, "high_freq", 16000.0 },
        { "EQ", "high_freq", 100.0f, "high_freq", 1200.0 },
        { "Compressor", "ratio", 0.5f, "ratio", 1.0 },
        { "Compressor", "ratio", 50.0f, "ratio", 20.0 },
        { "Compressor", "attack", 0.0f, "attack", 0.1 },
        { "Compressor", "threshold", 6.0f, "threshold", 0.0 },
        { "Compressor", "threshold", -90.0f, "threshold", -60.0 },
        { "Compressor", "release", 1.0f, "release", 10.0 },
        { "Compressor", "release", 5000.0f, "release", 1000.0 },
        { "Saturation", "drive", 50.0f, "drive", 50.0 },
        { "Saturation", "drive", 0.5f, "drive", 0.5 },
        { "Saturation", "drive", 1.5f, "drive", 1.5 },
        { "Saturation", "drive", 1.0f, "drive", 1.0 },
        { "Saturation", "drive", -1.0f, "drive", 0.0 },
        { "Saturation", "drive", 500.0f, "drive", 100.0 },
        { "Saturation", "mix", 2.0f, "mix", 1.0 },
        { "Limiter", "ceiling_db", -30.0f, "ceiling", -20.0 },
        { "Limiter", "threshold", 3.0f, "ceiling", 0.0 },
        { "Limiter", "ceiling", -6.0f, "ceiling", -6.0 },
        { "Limiter", "release", 0.0f, "release", 1.0 },
        { "Limiter", "release", 900.0f, "release", 500.0 },
        { "Clipper", "drive", 30.0f, "drive_db", 24.0 },
        { "Clipper", "ceiling", -30.0f, "ceiling_db", -18.0 },
        { "Clipper", "ceiling_db", 3.0f, "ceiling_db", 0.0 },
        { "Clipper", "knee", 1.5f, "knee", 1.0 },
        { "Clipper", "mix", -1.0f, "mix", 0.0 },
        { "Clipper", "output", -20.0f, "output_db", -12.0 },
        { "Clipper", "delta_mode", 0.49f, "delta", 0.0 },
        { "Clipper", "delta_mode", 0.5f, "delta", 1.0 },
        { "Clipper", "oversample", 0.7f, "oversample", 1.0 },
        { "Transient Shaper", "attack", 30.0f, "attack_db", 18.0 },
        { "Transient Shaper", "sustain", -30.0f, "sustain_db", -18.0 },
        { "Transient Shaper", "sc_hpf_hz", 5.0f, "sc_hpf_hz", 20.0 },
        { "Transient Shaper", "sc_hpf_hz", 900.0f, "sc_hpf_hz", 500.0 },
        { "Transient Shaper", "sensitivity_ms", 0.0f, "sensitivity_ms", 1.0 },
        { "Transient Shaper", "output", 20.0f, "output_db", 12.0 },
        { "Multiband Crossover", "xo1_hz", 10.0f, "xover_low_hz", 60.0 },
        { "Multiband Crossover", "xover_high_hz", 20000.0f, "xover_high_hz", 10000.0 },
        { "Multiband Crossover", "low_gain", -90.0f, "low_gain_db", -60.0 },
        { "Multiband Crossover", "high_gain_db", 20.0f, "high_gain_db", 12.0 },
        { "Multiband Crossover", "mid_width", 3.0f, "mid_width", 2.0 },
        { "Multiband Crossover", "solo", 2.5f, "band_solo", 3.0 },
        { "Multiband Crossover", "band_solo", -4.0f, "band_solo", 0.0 },
        { "Multiband Crossover", "mid_mute", 0.5f, "mid_mute", 1.0 },
        { "Gain", "gain", 6.0f, "gain", 6.0 },
        { "Gain", "gain_db", -80.0f, "gain", -60.0 },
        { "Gain", "gain_linear", 10.0f, "gain", 12.041199826559248 },
        { "Pan", "pan", 2.0f, "pan", 1.0 },
        { "Pan", "pan", -0.25f, "pan", -0.25 },
        { "M/S Processor", "width", -1.0f, "width", 0.0 },
        { "M/S Processor", "mid_gain_db", 20.0f, "mid_gain", 12.0 },
        { "M/S Processor", "side_gain", -20.0f, "side_gain", -12.0 },
        { "M/S Processor", "xover_hz", 30.0f, "xover_hz", 0.0 },
        { "M/S Processor", "bass_mono_hz", 800.0f, "xover_hz", 500.0 },
        { "Chorus", "rate", 0.0f, "rate", 0.05 },
        { "Chorus", "rate", 20.0f, "rate", 10.0 },
        { "Chorus", "depth", -1.0f, "depth", 0.0 },
        { "Chorus", "mix", 2.0f, "mix", 1.0 },
        { "Filter", "cutoff", 0.7f, "cutoff", 0.7 },
        { "Filter", "cutoff", 1.5f, "cutoff", 1.0 },
        { "Filter", "cutoff", 2.0f, "cutoff", 40.0 },
        { "Filter", "cutoff", 100000.0f, "cutoff", 18000.0 },
        { "Filter", "resonance", 1.0f, "resonance", 0.95 },
        { "Filter", "mix", -3.0f, "mix", 0.0 },
    };

    // Each row gets its own processor, so no row depends on values set by an earlier one.
    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.processor) + " " + c.key + " " + juce::String (c.value));
        auto processor = makeProcessor (c.processor);
        ASSERT_TRUE (processor->setParameter (c.key, c.value));
        const auto written = dsptest::writtenValue (*processor, c.writtenKey);
        // A key that was not written comes back as a void var and stops the test here instead of
        // being read as zero. Switches such as delta and mid_mute must be stored as doubles too,
        // not as bool or int.
        ASSERT_TRUE (written.isDouble());
        // Values pass through float, so 0.6f comes back as about 0.60000002; the tolerance absorbs
        // that.
        EXPECT_NEAR ((double) written, c.expected, 1e-5);
    }
}

// Fixes what a processor with default values writes when the object holds no keys yet. Aliases
// stay out, and so do the reverb's room_size, decay and mix, the crossover's mute keys and the
// saturation type, although setParameter accepts them all.
TEST (ProcessorParameters, EmptyObjectGetsOnlyMainKeysInOrder)
{
    // The order inside each list matters: StringArray compares element by element, so swapping two
    // keys fails the test just as a missing key does.
    const std::pair<const char*, juce::StringArray> cases[] = {
        { "Reverb", { "damping", "wet", "dry", "width" } },
        { "Delay", { "time_ms", "feedback", "wet", "dry" } },
        { "EQ", { "low_gain", "mid_gain", "high_gain", "low_freq", "high_freq" } },
        { "Compressor", { "threshold", "ratio", "attack", "release" } },
        { "Saturation", { "drive", "mix" } },
        { "Limiter", { "ceiling", "release" } },
        { "Clipper", { "drive_db", "ceiling_db", "knee", "mix", "output_db", "delta", "oversample" } },
        { "Transient Shaper", { "attack_db", "sustain_db", "sc_hpf_hz", "sensitivity_ms", "mix", "output_db" } },
        { "Multiband Crossover", { "xover_low_hz", "xover_high_hz", "low_gain_db", "mid_gain_db", "high_gain_db",
                                   "low_width", "mid_width", "high_width", "band_solo" } },
        { "Gain", { "gain" } },
        { "Pan", { "pan" } },
        { "M/S Processor", { "width", "mid_gain", "side_gain", "xover_hz" } },
        { "Chorus", { "rate", "depth", "mix" } },
        { "Filter", { "cutoff", "resonance", "mix" } },
    };

    for (auto& [name, keys] : cases)
    {
        SCOPED_TRACE (name);
        auto processor = makeProcessor (name);
        EXPECT_EQ (dsptest::writtenKeys (*processor), keys);
    }
}

// A refused call must return false and leave the written values as they were. One processor serves
// all keys of its row, so a change that slips in also shows up in the comparisons after it.
TEST (ProcessorParameters, RefusesUnknownKeysAndNonFiniteValuesWithoutChange)
{
    // Lists aliases beside the main names, so that the check for non-finite values is made for
    // each spelling and not just for the one that gets written.
    const std::pair<const char*, juce::StringArray> keysOf[] = {
        { "Reverb", { "room_size", "decay", "damping", "wet", "dry", "mix", "width" } },
        { "Delay", { "time_ms", "time", "delay_time", "feedback", "wet", "dry", "mix" } },
        { "EQ", { "low_gain", "mid_gain", "high_gain", "low_freq", "high_freq" } },
        { "Compressor", { "threshold", "ratio", "attack", "release" } },
        { "Saturation", { "drive", "mix", "type" } },
        { "Limiter", { "ceiling", "ceiling_db", "threshold", "release" } },
        { "Clipper", { "drive_db", "drive", "ceiling_db", "ceiling", "knee", "mix", "output_db", "output", "delta",
                       "delta_mode", "oversample" } },
        { "Transient Shaper", { "attack_db", "attack", "sustain_db", "sustain", "sc_hpf_hz", "sensitivity_ms", "mix",
                                "output_db", "output" } },
        { "Multiband Crossover", { "xover_low_hz", "xo1_hz", "xover_high_hz", "xo2_hz", "low_gain_db", "low_gain",
                                   "mid_gain_db", "mid_gain", "high_gain_db", "high_gain", "low_width", "mid_width",
                                   "high_width", "band_solo", "solo", "low_mute", "mid_mute", "high_mute" } },
        { "Gain", { "gain_db", "gain", "gain_linear" } },
        { "Pan", { "pan" } },
        { "M/S Processor", { "width", "mid_gain", "mid_gain_db", "side_gain", "side_gain_db", "xover_hz", "bass_mono_hz" } },
        { "Chorus", { "rate", "depth", "mix" } },
        { "Filter", { "cutoff", "resonance", "mix" } },
    };

    // Clamping alone would not refuse these. NaN compares false with both limits and can pass
    // through a clamp unchanged, while an infinity would quietly turn into the nearest limit.
    const float nonFinite[] = { std::numeric_limits<float>::quiet_NaN(),
                                std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity() };

    for (auto& [name, keys] : keysOf)
    {
        auto processor = makeProcessor (name);
        // Snapshot of the default values, taken once before the first refused call and used for
        // all later comparisons.
        juce::DynamicObject before;
        processor->writeParameters (before);

        // The name is copied into the lambda through an init-capture because C++17 does not let a
        // lambda capture a structured binding directly.
        auto expectUnchanged = [&, processorName = name] (const juce::String& what)
        {
            // Starts empty on each call. Reusing an object that already holds keys could change
            // which names writeParameters picks, and the strings would then differ for that
            // reason.
            juce::DynamicObject after;
            processor->writeParameters (after);
            EXPECT_EQ (describe (after), describe (before)) << processorName << " after " << what;
        };

        for (auto& key : keys)
        {
            for (auto value : nonFinite)
            {
                EXPECT_FALSE (processor->setParameter (key, value)) << name << " " << key << " " << value;
                expectUnchanged (key);
            }
        }

        // Keys are exact and case-sensitive; the framework's index overload is not reachable by name.
        for (auto* unknown : { "unknown", "Mix", "", "room size", "volume" })
        {
            // The value is finite, so only the key can be the reason for refusal. "Mix" differs
            // from a real key by case and "room size" by a space in place of the underscore.
            EXPECT_FALSE (processor->setParameter (juce::String (unknown), 0.5f)) << name << " " << unknown;
            expectUnchanged (unknown);
        }
    }
}

// Shows how the result of writeParameters depends on the keys already in the object. Processors
// differ here, so each row records the behaviour of one processor and not a rule common to all.
TEST (ProcessorParameters, WriteBackChoosesTheAliasTheObjectHolds)
{
    struct Case
    {
        const char* processor;
        // Put into the object only, never into the processor. A held number that survives the
        // write shows that its key was left alone.
        std::vector<std::pair<const char*, double>> held;
        // Applied to the processor in this order. The order counts for the reverb and the delay,
        // where setting wet or dry after mix switches the output from "mix" to the separate pair.
        std::vector<std::pair<const char*, double>> set;
        std::vector<std::pair<const char*, double>> expected;
        // Keys that must not be in the object afterwards, so that a write through an alias does
        // not also add the main name.
        std::vector<const char*> absent;
    };

    // The delay and the limiter update a lone alias in place, but if the main key is there too,
    // only that one changes: with time 10 and time_ms 20, setting 300 gives time_ms 300 and leaves
    // time at 10. The limiter's ceiling_db is not reused; "ceiling" is added beside it. The
    // clipper's delta_mode and the crossover's xo1_hz are written together with their main names.
    // A mute key is written if it is held or switched on. Gain converts to the unit of the held
    // key: 6 dB becomes 10^(6/20) = 1.9952623, and linear 0 becomes -60 dB.
    const std::vector<Case> cases = {
        { "Delay", { { "time", 10.0 } }, { { "time_ms", 300.0 } }, { { "time", 300.0 } }, { "time_ms", "delay_time" } },
        { "Delay", { { "time", 10.0 }, { "time_ms", 20.0 } }, { { "time", 300.0 } }, { { "time_ms", 300.0 }, { "time", 10.0 } }, { "delay_time" } },
        { "Delay", { { "delay_time", 10.0 } }, { { "time", 300.0 } }, { { "delay_time", 300.0 } }, { "time_ms", "time" } },
        { "Limiter", { { "threshold", -3.0 } }, { { "ceiling", -6.0 } }, { { "threshold", -6.0 } }, { "ceiling" } },
        { "Limiter", { { "threshold", -3.0 }, { "ceiling", -2.0 } }, { { "threshold", -6.0 } }, { { "ceiling", -6.0 }, { "threshold", -3.0 } }, {} },
        { "Limiter", { { "ceiling_db", -3.0 } }, { { "ceiling_db", -6.0 } }, { { "ceiling", -6.0 }, { "ceiling_db", -3.0 } }, {} },
        { "Reverb", { { "room_size", 0.1 } }, {}, { { "room_size", 0.5 } }, { "decay" } },
        { "Reverb", { { "decay", 4.0 } }, {}, { { "decay", 2.2 } }, { "room_size" } },
        { "Reverb", {}, { { "mix", 0.6 } }, { { "mix", 0.6 } }, { "wet", "dry" } },
        { "Reverb", {}, { { "mix", 0.6 }, { "wet", 0.2 } }, { { "wet", 0.2 }, { "dry", 0.7 } }, { "mix" } },
        { "Delay", {}, { { "mix", 0.4 } }, { { "mix", 0.4 } }, { "wet", "dry" } },
        { "Delay", {}, { { "mix", 0.4 }, { "dry", 0.9 } }, { { "wet", 0.4 }, { "dry", 0.9 } }, { "mix" } },
        { "Clipper", { { "delta_mode", 0.0 } }, { { "delta", 1.0 } }, { { "delta", 1.0 }, { "delta_mode", 1.0 } }, {} },
        { "Clipper", { { "drive", 3.0 }, { "output", 2.0 } }, { { "drive", 6.0 } }, { { "drive_db", 6.0 }, { "drive", 3.0 }, { "output", 2.0 } }, {} },
        { "Multiband Crossover", { { "xo1_hz", 100.0 } }, { { "xover_low_hz", 250.0 } }, { { "xover_low_hz", 250.0 }, { "xo1_hz", 250.0 } }, { "xo2_hz" } },
        { "Multiband Crossover", { { "xo2_hz", 100.0 }, { "high_mute", 1.0 } }, { { "low_mute", 1.0 } },
          { { "xo2_hz", 3200.0 }, { "low_mute", 1.0 }, { "high_mute", 0.0 } }, { "xo1_hz", "mid_mute" } },
        { "Gain", { { "gain_linear", 1.0 } }, { { "gain", 6.0 } }, { { "gain_linear", 1.9952623 } }, { "gain", "gain_db" } },
        { "Gain", { { "gain_db", 0.0 } }, { { "gain_linear", 0.0 } }, { { "gain_db", -60.0 } }, { "gain", "gain_linear" } },
        { "M/S Processor", { { "bass_mono_hz", 100.0 }, { "mid_gain_db", 1.0 } }, { { "bass_mono_hz", 200.0 } },
          { { "xover_hz", 200.0 }, { "bass_mono_hz", 100.0 }, { "mid_gain_db", 1.0 }, { "mid_gain", 0.0 } }, {} },
    };

    // The index goes into the trace because several rows share a processor name.
    for (size_t i = 0; i < cases.size(); ++i)
    {
        auto& c = cases[i];
        SCOPED_TRACE (juce::String (c.processor) + " case " + juce::String ((int) i));
        auto processor = makeProcessor (c.processor);
        // A DynamicObject is reference counted. This one lives on the stack, so it must not be
        // wrapped in a juce::var, which would try to delete it.
        juce::DynamicObject object;
        // Stands for data that belongs to someone else; the last check makes sure that writing
        // parameters neither removes nor replaces it.
        object.setProperty ("other", "kept");

        for (auto& [key, value] : c.held)
            object.setProperty (key, value);

        for (auto& [key, value] : c.set)
            ASSERT_TRUE (processor->setParameter (key, (float) value));

        // Called once, after all values are set, so the object sees only the final state and not
        // the steps between.
        processor->writeParameters (object);

        for (auto& [key, value] : c.expected)
            EXPECT_NEAR ((double) object.getProperty (key), value, 1e-5) << key;

        for (auto* key : c.absent)
            EXPECT_FALSE (object.hasProperty (key)) << key;

        EXPECT_EQ (object.getProperty ("other").toString(), "kept");
    }
}

// Type is chosen with a float but stored as a whole number from 0 to 3.
TEST (ProcessorParameters, SaturationTypeRoundsHalvesAwayAndClamps)
{
    // 2.5 and 0.5 tell rounding away from zero apart from rounding to even, which would give 2 and
    // 0. 1e30 does not fit an int, and converting it directly is undefined behaviour, so the limit
    // has to apply before the conversion.
    const std::pair<float, int> cases[] = { { 2.5f, 3 }, { -1.0f, 0 }, { 7.0f, 3 }, { 1.49f, 1 }, { 0.5f, 1 }, { 1e30f, 3 } };

    for (auto [value, expected] : cases)
    {
        SCOPED_TRACE (value);
        Audio::SaturationProcessor saturation;
        ASSERT_TRUE (saturation.setParameter ("type", value));
        EXPECT_EQ (saturation.getType(), expected);
    }

    // Drive is set in percent but held as a fraction: 1.5 means 1.5 % and getDrive returns 0.015.
    // Small numbers are therefore not taken as fractions already.
    Audio::SaturationProcessor saturation;
    ASSERT_TRUE (saturation.setParameter ("drive", 1.5f));
    EXPECT_FLOAT_EQ (saturation.getDrive(), 0.015f);
}
