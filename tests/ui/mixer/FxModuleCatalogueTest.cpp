/*
 * Checks the tables behind the effect modules: type names and their aliases, the starting
 * parameters of new units, value texts, tooltips, the add menu and the icons. Much of it compares
 * one table with another, walking the descriptions from hxv::getFxUnitDescriptions and requiring
 * the parameter specs and the menu to match them. A new type or knob is therefore covered as soon
 * as it is described, while fixed rows pin the special cases of formatting and fallback.
 */
#include "ui/mixer/FxKnobSpecs.h"
#include "ui/mixer/FxModuleCatalogue.h"
#include "ui/mixer/FxAddMenu.h"

#include "dsp/FxUnitDescriptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>

namespace
{
// The reference points into the list that getFxParameterSpecs hands out, so that list has to
// outlive the call.
const FxParameterSpec& specFor (const juce::String& type, const juce::String& id)
{
    for (const auto& spec : getFxParameterSpecs (type))
        if (spec.parameterId == id)
            return spec;

    // Static, so that the reference stays valid after a failed lookup. The failure is recorded and
    // the test goes on with an empty spec.
    static FxParameterSpec none;
    ADD_FAILURE() << "no " << id << " in " << type;
    return none;
}

// A spec with no range, choices or kind set, so that the text is decided by the value, the unit
// and the decimals.
FxParameterSpec plain (const char* unit, int decimals, const char* id = "x")
{
    FxParameterSpec spec;
    spec.parameterId = id;
    spec.unitSuffix = unit;
    spec.decimals = decimals;
    return spec;
}

bool isLowerHex32 (const juce::String& id)
{
    // The character check says nothing about length, so both conditions are needed. Capital hex
    // digits are refused.
    return id.length() == 32 && id.containsOnly ("0123456789abcdef");
}
} // namespace

TEST (FxModuleCatalogue, TypeTextsComeToTheirCanonicalTypeWithItsLabelAndColour)
{
    struct Case
    {
        const char* text;
        const char* type;
        const char* label;
        juce::uint32 colour;
    };

    // Spaces at the ends and letter case are ignored before the alias is looked up, so " Mid_Side
    // " comes to "ms". An unknown type such as "Phaser" is kept in lower case and gets the general
    // FX label and colour, as does empty text.
    const Case cases[] = {
        { " Mid_Side ", "ms", "M/S", 0xFF26C6DA },    { "m/S", "ms", "M/S", 0xFF26C6DA },
        { "distortion", "saturation", "SAT", 0xFFFF7043 }, { "sat", "saturation", "SAT", 0xFFFF7043 },
        { "xover", "multiband", "XOVER", 0xFFAB47BC },  { "MB", "multiband", "XOVER", 0xFFAB47BC },
        { "Comp", "compressor", "CMP", 0xFFFFC35F },    { "  COMPRESSOR ", "compressor", "CMP", 0xFFFFC35F },
        { "transient_shaper", "transient", "TRAN", 0xFFAEEA00 }, { "clip", "clipper", "CLIP", 0xFFFF5252 },
        { "Equalizer", "eq", "EQ", 0xFF4FC3F7 },        { "rev", "reverb", "REV", 0xFF7E57C2 },
        { "dly", "delay", "DLY", 0xFF29B6F6 },          { "lim", "limiter", "LIM", 0xFFF5E060 },
        { "chr", "chorus", "CHR", 0xFFF48FB1 },         { "flt", "filter", "FLT", 0xFF38BDF8 },
        { "Phaser", "phaser", "FX", 0xFF007ACC },       { "", "", "FX", 0xFF007ACC },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (normaliseFxModuleType (c.text), c.type);
        // The raw text is passed here and not the result above, so the label and colour lookups
        // must resolve aliases themselves.
        EXPECT_EQ (getFxModuleShortName (c.text), c.label);
        EXPECT_EQ (getFxModuleColour (c.text).getARGB(), c.colour);
    }
}

TEST (FxModuleCatalogue, NewUnitsHaveAFreshIdTheTypesNameAndItsStartingParameters)
{
    const auto clipper = createDefaultFxModule ("clipper");
    const std::map<juce::String, float> expected{ { "drive_db", 0.0f }, { "ceiling_db", -0.3f }, { "knee", 0.35f },
                                                  { "delta", 0.0f },    { "oversample", 0.0f }, { "output_db", 0.0f },
                                                  { "mix", 1.0f } };
    // Map equality requires the same ids and exactly equal values, so an added, missing or altered
    // starting parameter fails.
    EXPECT_EQ (clipper.parameters, expected);
    EXPECT_EQ (clipper.displayName, "Clipper");
    EXPECT_TRUE (clipper.enabled);
    EXPECT_TRUE (isLowerHex32 (clipper.id)) << clipper.id;

    // The compressor starts with nothing stored although it has parameter specs, so readers of a
    // unit must cope with missing entries by using defaults.
    EXPECT_TRUE (createDefaultFxModule ("compressor").parameters.empty());
    EXPECT_EQ (createDefaultFxModule (" MID_SIDE").parameters.size(), 4u);
    EXPECT_EQ (createDefaultFxModule ("mb").parameters.at ("xover_high_hz"), 3200.0f);

    const auto phaser = createDefaultFxModule ("Phaser");
    EXPECT_EQ (phaser.type, "phaser");
    EXPECT_EQ (phaser.displayName, "Phaser");
    EXPECT_TRUE (phaser.parameters.empty());
    // An unknown type still gets a general parameter set, which begins with "cutoff".
    EXPECT_EQ (getFxParameterSpecs ("Phaser").front().parameterId, "cutoff");

    const auto empty = createDefaultFxModule ({});
    EXPECT_EQ (empty.type, "");
    EXPECT_EQ (empty.displayName, "FX");

    std::set<juce::String> ids;

    for (int i = 0; i < 200; ++i)
        ids.insert (createDefaultFxModule ("eq").id);

    // A set drops duplicates, so it reaches 200 only if no id was repeated.
    EXPECT_EQ (ids.size(), 200u);
}

TEST (FxModuleCatalogue, ValueTextsFollowTheirUnits)
{
    struct Case
    {
        float value;
        FxParameterSpec spec;
        const char* text;
    };

    // The sign follows the rounded value: 0.049 dB reads "0.0 dB" with no plus. From 1000 Hz the
    // text changes to kHz with one decimal, whatever the spec's decimals say. "%" multiplies a
    // fraction by 100, so 0.005 rounds up to 1%, while "%raw" is a percentage already. Choices are
    // rounded and then held to the list, so 2.6 and 7 both give HI. With no unit, three decimals
    // are shown.
    const Case cases[] = {
        { 0.049f, plain (" dB", 1), "0.0 dB" },
        { 0.06f, plain (" dB", 1), "+0.1 dB" },
        { -3.0f, plain (" dB", 1), "-3.0 dB" },
        { -0.3f, plain (" dBFS", 1), "-0.3 dBFS" },
        { 999.0f, plain (" Hz", 0), "999 Hz" },
        { 1000.0f, plain (" Hz", 0), "1.0 kHz" },
        { 12000.0f, plain (" Hz", 0), "12.0 kHz" },
        { 39.9f, specFor ("ms", "xover_hz"), "OFF" },
        { 40.0f, specFor ("ms", "xover_hz"), "40 Hz" },
        { 2.6f, specFor ("multiband", "band_solo"), "HI" },
        { 7.0f, specFor ("multiband", "band_solo"), "HI" },
        { -1.0f, specFor ("multiband", "band_solo"), "ALL" },
        { 0.005f, plain ("%", 0), "1%" },
        { 0.004f, plain ("%", 0), "0%" },
        { 0.35f, plain ("%", 0), "35%" },
        { 35.0f, plain ("%raw", 0), "35%" },
        { 4.0f, plain (":1", 1), "4.0:1" },
        { 140.0f, plain (" ms", 0), "140 ms" },
        { 283.4567f, plain ("", 0), "283.457" },
        { 0.49f, specFor ("clipper", "oversample"), "1x" },
        { 0.5f, specFor ("clipper", "oversample"), "2x" },
        { 1.0f, specFor ("clipper", "delta"), "DELTA" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.value) + " " + c.spec.unitSuffix + " " + c.spec.parameterId);
        EXPECT_EQ (formatFxParameterValue (c.value, c.spec), c.text);
    }

    auto bareToggle = plain ("", 0);
    // A toggle without choice names falls back to ON and OFF, with 0.5 already counting as on.
    bareToggle.kind = FxParameterSpec::toggle;
    EXPECT_EQ (formatFxParameterValue (0.5f, bareToggle), "ON");
    EXPECT_EQ (formatFxParameterValue (0.2f, bareToggle), "OFF");
}

TEST (FxModuleCatalogue, RoutingIsReadRoundedAndClampedAndLabelled)
{
    // A label lookup outside 0 to 2 falls back to ST and does not clamp, so 3 is not shown as S.
    const std::pair<int, const char*> labels[] = { { 0, "ST" }, { 1, "M" }, { 2, "S" }, { 3, "ST" }, { -1, "ST" } };

    for (const auto& [routing, label] : labels)
        EXPECT_EQ (getFxRoutingLabel (routing), label) << routing;

    // Reading a stored value does clamp, so 3.0 becomes 2 here. Rounding is to the nearest, 1.49
    // giving 1, and NaN reads as 0.
    const std::pair<float, int> stored[] = { { 0.6f, 1 }, { 3.0f, 2 }, { -1.0f, 0 }, { 1.49f, 1 }, { NAN, 0 } };

    for (const auto& [value, routing] : stored)
    {
        FXUnit unit;
        unit.parameters["routing"] = value;
        EXPECT_EQ (readFxRouting (unit), routing) << value;
    }

    // A unit with no routing stored counts as 0.
    EXPECT_EQ (readFxRouting (FXUnit()), 0);
}

// Every editor type's panel is its description's knobs: same ids, ranges and defaults, named
// choices, and a tooltip that states the knob's own range (no range written by hand beside it).
TEST (FxModuleCatalogue, ParameterSetsAreTheDescribedKnobsWithTheirRanges)
{
    // Finds " to " after a digit, "Hz" or "dB", as in "60 to 600", and lets ordinary wording such
    // as "close to it" pass. The condition i > 0 ends the loop when no match is left and
    // guarantees a character before the match.
    const auto handWrittenRange = [] (const juce::String& text)
    {
        for (int i = text.indexOf (" to "); i > 0; i = text.indexOf (i + 1, " to "))
            if (juce::CharacterFunctions::isDigit (text[i - 1]) || text.substring (i - 2, i) == "Hz"
                || text.substring (i - 2, i) == "dB")
                return true;

        return false;
    };

    for (const auto& type : hxv::getFxUnitDescriptions())
    {
        // Types that the editors do not offer need no panel, so they are left out of the
        // comparison.
        if (! type.inEditors())
            continue;

        SCOPED_TRACE (type.id);
        EXPECT_EQ (normaliseFxModuleType (type.id), type.id);
        const auto& specs = getFxParameterSpecs (type.id);
        // Advances only for parameters shown on the panel, so the specs must keep the order of the
        // description.
        size_t knob = 0;

        for (const auto& parameter : type.parameters)
        {
            if (! parameter.onPanel())
                continue;

            SCOPED_TRACE (parameter.id);
            // Stops the test before the index could run past a list that is too short. The check
            // after the loop catches one that is too long.
            ASSERT_LT (knob, specs.size());
            const auto& spec = specs[knob++];
            EXPECT_EQ (spec.parameterId, parameter.id);
            EXPECT_EQ (spec.minimum, parameter.minimum);
            EXPECT_EQ (spec.maximum, parameter.maximum);
            EXPECT_EQ (spec.defaultValue, parameter.defaultValue);
            // A default outside its own range could not be shown correctly by its control.
            EXPECT_LE (spec.minimum, spec.defaultValue);
            EXPECT_LE (spec.defaultValue, spec.maximum);
            EXPECT_FALSE (handWrittenRange (parameter.help)) << parameter.help;

            // A knob's tooltip has to carry its range in brackets, worded by the same function for
            // every type. A toggle or choice has named states instead and needs at least two.
            if (spec.kind == FxParameterSpec::knob)
                EXPECT_TRUE (spec.helpText.contains ("(" + hxv::describeFxParameterRange (parameter) + ")"))
                    << spec.helpText;
            else
                EXPECT_GE (spec.choiceNames.size(), 2);
        }

        EXPECT_EQ (knob, specs.size());
    }

    EXPECT_EQ (getFxParameterSpecs ("clipper").size(), 7u);
    EXPECT_EQ (specFor ("clipper", "delta").label, juce::String::fromUTF8 ("\xce\x94"));

    // The knobs whose tooltips once named another range than their own.
    const std::tuple<const char*, const char*, const char*> stated[] = {
        { "transient", "attack_db", "(-18 to +18 dB)" },
        { "transient", "sustain_db", "(-18 to +18 dB)" },
        { "clipper", "ceiling_db", "(-18 to 0 dBFS)" },
        { "limiter", "ceiling", "(-20 to 0 dBFS)" },
        { "multiband", "xover_low_hz", "(60 to 600 Hz)" },
        { "multiband", "xover_high_hz", "(1.2 to 10 kHz)" },
        { "multiband", "low_gain_db", "(-60 to +12 dB)" },
        { "eq", "high_freq", "(1.2 to 16 kHz)" },
        { "compressor", "makeup", "(-12 to +24 dB)" },
        { "ms", "width", "(0% to 200%)" },
    };

    for (const auto& [type, id, range] : stated)
        EXPECT_TRUE (specFor (type, id).helpText.contains (range)) << type << " " << id << ": " << specFor (type, id).helpText;

    // The crossover's help is filed under another id, "xo1_hz", and the spec has to find it there.
    EXPECT_EQ (specFor ("multiband", "xover_low_hz").helpText, findParameterHelpText ("xo1_hz", {}));
}

// The add menu offers each editor type once, and each item leads back to a described type.
TEST (FxModuleCatalogue, TheAddMenuOffersEveryDescribedEditorTypeOnce)
{
    // A multiset keeps repeats, so a type offered twice is counted as 2 and fails, where a plain
    // set would hide it.
    std::multiset<juce::String> offered;
    const auto menu = createFxAddMenu();
    juce::PopupMenu::MenuItemIterator items (menu);

    while (items.next())
    {
        const auto& item = items.getItem();

        // Headers and separators stand for no type, so their ids are not looked up.
        if (item.isSectionHeader || item.isSeparator)
            continue;

        const auto type = fxModuleTypeForAddMenuId (item.itemID);
        const auto* description = hxv::findFxUnitDescription (type);
        ASSERT_NE (description, nullptr) << item.text;
        EXPECT_TRUE (description->inEditors());
        EXPECT_EQ (item.text, description->menuText);
        offered.insert (type);
    }

    for (const auto& type : hxv::getFxUnitDescriptions())
    {
        EXPECT_EQ (offered.count (type.id), type.inEditors() ? 1u : 0u) << type.id;
        // Going from type to id and back must return the same type. A type kept out of the editors
        // has to come back as empty text.
        EXPECT_EQ (fxModuleTypeForAddMenuId (fxAddMenuIdForType (type.id)), type.inEditors() ? type.id : "") << type.id;
    }

    EXPECT_TRUE (fxModuleTypeForAddMenuId (0).isEmpty());
    EXPECT_TRUE (fxModuleTypeForAddMenuId (1000).isEmpty());
}

TEST (FxKnobSpecs, KnobsMirrorTheParameterSetsAndTheHelpTableMatchesExactly)
{
    // An alias in capitals is accepted here too. The last of the nine knobs is the band solo, with
    // the names ALL, LO, MID and HI.
    const auto knobs = buildFxKnobSpecs ("XOVER");
    ASSERT_EQ (knobs.size(), 9);
    EXPECT_TRUE (knobs.getLast().choice);
    EXPECT_EQ (knobs.getLast().choiceNames.size(), 4);
    EXPECT_TRUE (buildFxKnobSpecs ("clipper")[3].toggle);
    // An unknown type gets the general set of three knobs, not an empty list.
    EXPECT_EQ (buildFxKnobSpecs ("unknown thing").size(), 3);

    EXPECT_TRUE (findParameterHelpText ("width", {}).startsWith ("Stereo width"));
    // Ids in the help table are case-sensitive, unlike type names: "width" is found, but "Width"
    // yields the fallback.
    EXPECT_EQ (findParameterHelpText ("Width", "fallback"), "fallback");
    EXPECT_EQ (findParameterHelpText ({}, "fallback"), "fallback");
    EXPECT_EQ (findParameterHelpText ("nope", {}), "");

    const auto& highFreq = buildFxKnobSpecs ("eq")[4];
    // Knob texts are shorter than the catalogue's value texts: 5000 Hz reads "5.0k" with no unit.
    EXPECT_EQ (formatFxKnobValue (5000.0f, highFreq), "5.0k");
    EXPECT_EQ (formatFxKnobValue (2.0f, buildFxKnobSpecs ("eq")[0]), "+2.0 dB");
    EXPECT_EQ (formatFxKnobValue (0.0f, buildFxKnobSpecs ("clipper")[3]), "OFF");
}

// The glyph keeps to its box: at most 24 by 16 px centred in the area, smaller when the area is.
TEST (FxModuleCatalogue, IconsStayInsideTheirBox)
{
    // The last type, "phaser", has no label of its own in the catalogue but must still draw a
    // glyph.
    for (const auto* type : { "clipper", "transient", "ms", "multiband", "eq", "compressor", "reverb", "delay",
                              "saturation", "limiter", "chorus", "filter", "phaser" })
    {
        // The first area is larger than the 24 by 16 limit, the second smaller, so each side of
        // the minimum is used.
        for (const auto area : { juce::Rectangle<float> (0, 0, 100, 60), juce::Rectangle<float> (40, 20, 12, 8) })
        {
            SCOPED_TRACE (juce::String (type) + " " + area.toString());
            // The image starts out fully transparent, so a pixel with any alpha must come from the
            // glyph.
            juce::Image image (juce::Image::ARGB, 100, 60, true);
            {
                // The inner block ends the Graphics object before the pixels are read, so that the
                // drawing is complete by then.
                juce::Graphics g (image);
                drawFxModuleIcon (g, type, area, juce::Colours::white);
            }

            // The 3 px margin leaves room for line width and smoothed edges. For the 100 by 60
            // area the box is 24 by 16 around (50, 30), which widens to x 35 to 65 and y 19 to 41.
            const auto box = juce::Rectangle<float> (juce::jmin (area.getWidth(), 24.0f), juce::jmin (area.getHeight(), 16.0f))
                                 .withCentre (area.getCentre())
                                 .expanded (3.0f);
            int inside = 0;

            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    if (image.getPixelAt (x, y).getAlpha() > 0)
                    {
                        ++inside;
                        // Adding 0.5 tests the centre of the pixel and not its top left corner.
                        EXPECT_TRUE (box.contains ((float) x + 0.5f, (float) y + 0.5f)) << x << "," << y;
                    }

            // A glyph that drew nothing would pass the box check, so a few visible pixels are
            // required as well.
            EXPECT_GT (inside, 4);
        }
    }
}
