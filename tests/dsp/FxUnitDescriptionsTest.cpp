/*
 * Holds the table of effect unit descriptions against the chains built from it and the processors
 * inside them. Small helpers build a one-unit chain from a JSON-like description and read back the
 * value a parameter really has. The tests loop over the whole table, so a newly described type or
 * parameter is covered without further code. The last test covers the wording of parameter ranges.
 */
#include "dsp/FxUnitDescriptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{
std::shared_ptr<hxv::TrackFxChain> buildOne (const juce::String& type, const juce::var& parameters = {})
{
    // A raw pointer only until it is wrapped in a var below, which then shares ownership by
    // reference counting and frees the object.
    auto* unit = new juce::DynamicObject();
    unit->setProperty ("type", type);
    // This fixed id is how the tests address the unit when they set a parameter on the chain.
    unit->setProperty ("id", "u");

    if (parameters.isObject())
        unit->setProperty ("parameters", parameters);

    juce::Array<juce::var> units;
    units.add (juce::var (unit));
    return hxv::buildTrackFxChain (units, 48000.0, 256);
}

juce::var withValue (const char* key, float value)
{
    auto* object = new juce::DynamicObject();
    object->setProperty (key, value);
    return juce::var (object);
}

// What the built unit holds for the parameter: a gain the chain owns, else what the processor
// writes back once the chain is dirty.
double heldValue (hxv::TrackFxChain& chain, const hxv::FxParameterDescription& parameter)
{
    const auto& unit = *chain.units.front();

    // The chain keeps its gains as linear factors while the description speaks in dB, so the value
    // is converted back: a factor of 0.5 reads as about -6.02.
    if (parameter.reach == hxv::FxParameterDescription::outputGain)
        return 20.0 * std::log10 ((double) unit.outputGain.load());

    if (parameter.reach == hxv::FxParameterDescription::inputGain)
        return 20.0 * std::log10 ((double) unit.inputGain.load());

    // This write marks the chain as changed, so it must come before the state is read; otherwise
    // the JSON might not yet hold the processor's values.
    EXPECT_TRUE (chain.setParameter ("u", "routing", 0.0f));
    const auto written = juce::JSON::parse (chain.getStateJson())[0]["parameters"];
    // A missing property would convert to 0 and could pass for a parameter whose expected value is
    // 0, so its presence is checked separately.
    EXPECT_TRUE (written.hasProperty (parameter.id)) << "not written back";
    return (double) written[parameter.id];
}
} // namespace

// Every described type builds from its id and each alias, in any case and with spaces around.
TEST (FxUnitDescriptions, EveryTypeBuildsFromItsIdAndEachAlias)
{
    // Lives outside the loop over types, so a name shared by two types is caught as well as one
    // repeated within a type.
    std::set<juce::String> names;

    for (const auto& type : hxv::getFxUnitDescriptions())
    {
        std::vector<juce::String> texts { type.id };

        for (auto* alias : type.aliases)
            texts.push_back (alias);

        for (const auto& text : texts)
        {
            SCOPED_TRACE (text);
            EXPECT_TRUE (names.insert (text).second) << "named by two types";
            // Compares addresses, not contents: the lookup has to return the very entry in the
            // table, which is why the loop takes each type by reference.
            EXPECT_EQ (hxv::findFxUnitDescription (" " + text.toUpperCase() + " "), &type);
            const auto chain = buildOne (text);
            ASSERT_NE (chain, nullptr);
            ASSERT_EQ (chain->units.size(), 1u);
            EXPECT_NE (chain->units.front()->processor, nullptr);
        }
    }

    EXPECT_EQ (hxv::findFxUnitDescription ("wobbler"), nullptr);
    EXPECT_EQ (buildOne ("wobbler"), nullptr);
}

// The builder and the processor agree with the description: each parameter the processor hears
// is held at its range ends and at its default, and a missing one plays the default.
TEST (FxUnitDescriptions, EachParameterIsHeldAtItsRangeEndsAndDefault)
{
    for (const auto& type : hxv::getFxUnitDescriptions())
    {
        for (const auto& parameter : type.parameters)
        {
            SCOPED_TRACE (juce::String (type.id) + " " + parameter.id);
            EXPECT_LE (parameter.minimum, parameter.defaultValue);
            EXPECT_LE (parameter.defaultValue, parameter.maximum);

            if (parameter.reach == hxv::FxParameterDescription::panelOnly)
            {
                // A knob the processor does not hear yet: nothing takes its key.
                auto chain = buildOne (type.id);
                EXPECT_FALSE (chain->setParameter ("u", parameter.id, parameter.defaultValue));
                continue;
            }

            for (const float value : { parameter.minimum, parameter.maximum, parameter.defaultValue })
            {
                SCOPED_TRACE (value);
                auto chain = buildOne (type.id, withValue (parameter.id, value));
                ASSERT_NE (chain, nullptr);
                // Relative for large values and absolute for small ones: 16000 may be off by 1.6,
                // while anything up to 1 in size may be off by 0.0001.
                const double tolerance = 1e-4 * juce::jmax (1.0, std::abs ((double) value));
                EXPECT_NEAR (heldValue (*chain, parameter), value, tolerance);
            }

            if (parameter.reach == hxv::FxParameterDescription::clamped)
            {
                // Always lands above the maximum, whatever its sign or size: 18 gives 36, and 0
                // gives 1 because the step is at least 1.
                const float beyond = parameter.maximum + juce::jmax (1.0f, std::abs (parameter.maximum));
                auto chain = buildOne (type.id, withValue (parameter.id, beyond));
                EXPECT_NEAR (heldValue (*chain, parameter), parameter.maximum, 1e-4 * juce::jmax (1.0f, std::abs (parameter.maximum)));
            }
        }
    }
}

TEST (FxUnitDescriptions, RangesReadInTheKnobsUnits)
{
    const auto knob = [] (const char* unit, float lo, float hi)
    {
        return hxv::FxParameterDescription { "x", {}, "X", unit, lo, hi, lo, 0, "" };
    };

    // A plain percent unit scales fractions by 100, so 2 reads as 200%, while "%raw" values are
    // already percentages. Frequencies switch to kHz separately at each end, and the unit is
    // written once when both ends share it. The plus sign appears in the dB row but not in the
    // unitless one.
    const std::pair<hxv::FxParameterDescription, const char*> cases[] = {
        { knob (" dB", -18, 18), "-18 to +18 dB" },
        { knob (" dBFS", -0.5f, 0), "-0.5 to 0 dBFS" },
        { knob ("%", 0, 2), "0% to 200%" },
        { knob ("%", 0.05f, 0.95f), "5% to 95%" },
        { knob ("%raw", 0, 100), "0% to 100%" },
        { knob (":1", 1, 20), "1:1 to 20:1" },
        { knob (" Hz", 20, 500), "20 to 500 Hz" },
        { knob (" Hz", 60, 1200), "60 Hz to 1.2 kHz" },
        { knob (" Hz", 1200, 16000), "1.2 to 16 kHz" },
        { knob (" ms", 0.1f, 100), "0.1 to 100 ms" },
        { knob ("", -1, 1), "-1 to 1" },
    };

    for (const auto& [parameter, text] : cases)
        EXPECT_EQ (hxv::describeFxParameterRange (parameter), text);

    auto toggle = knob ("", 0, 1);
    // An on/off control has no range worth reading out, so its text is empty even though it runs
    // from 0 to 1.
    toggle.kind = hxv::FxParameterDescription::toggle;
    EXPECT_EQ (hxv::describeFxParameterRange (toggle), "");
}
