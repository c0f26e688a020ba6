/*
 * Builds response graphs for a list of effect types and checks where they draw, what their texts
 * say and which pixels they produce. A test describes a unit as a map of parameter values, and
 * readerOf turns that map into the callback a graph reads its settings through. Ranges and
 * defaults come from getFxParameterSpecs, so the checks follow the catalogue. A graph is built
 * before its bounds, its texts or a drawing are asked for, and a later build on the same graph has
 * to replace the earlier texts.
 */
#include "ui/mixer/FxResponseGraph.h"

#include "ui/mixer/FxModuleCatalogue.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
// Written by hand: a type added to the catalogue is covered by the loops below only once its id is
// added here.
const char* const allTypes[] = { "clipper", "transient", "ms", "multiband", "eq", "compressor", "reverb",
                                 "delay",   "saturation", "limiter", "chorus", "filter", "phaser" };

FxResponseGraph::ValueReader readerOf (const std::map<juce::String, float>& values)
{
    // The map is copied into the reader, so the reader stays usable after the caller's temporary
    // map is gone.
    return [values] (const juce::String& id, float fallback)
    {
        const auto it = values.find (id);
        // An id missing from the map yields the fallback passed in, so an empty map leaves the
        // choice of value to whoever asks.
        return it != values.end() ? it->second : fallback;
    };
}

/** Every parameter of the type at its minimum, or at its maximum. */
std::map<juce::String, float> extremes (const juce::String& type, bool maximum)
{
    std::map<juce::String, float> values;

    for (const auto& spec : getFxParameterSpecs (type))
        values[spec.parameterId] = maximum ? spec.maximum : spec.minimum;

    return values;
}
} // namespace

// Whatever the settings, every curve stays inside the graph's frame.
TEST (FxResponseGraph, EveryTypeDrawsInsideItsAreaAtTheEndsOfItsRanges)
{
    const juce::Rectangle<float> area (10, 30, 235, 100);

    for (const auto* type : allTypes)
    {
        for (const bool maximum : { false, true })
        {
            SCOPED_TRACE (juce::String (type) + (maximum ? " max" : " min"));
            FxResponseGraph graph;
            graph.build (type, "Unit", readerOf (extremes (type, maximum)), area);
            const auto drawn = graph.getDrawnBounds();
            // The slack is 1.5 on each side: bounds from 8.5 to 246.5 across and from 28.5 to
            // 131.5 down still pass.
            EXPECT_TRUE (area.expanded (1.5f).contains (drawn)) << drawn.toString();
            const bool deltaOn = juce::String (type) == "clipper" && maximum;
            // The title is the last string, after any notes.
            EXPECT_EQ (graph.getTexts().strings.getLast(),
                       deltaOn ? juce::String::fromUTF8 ("CLIP \xce\x94 DELTA") : juce::String ("UNIT CURVE"));
        }
    }
}

TEST (FxResponseGraph, TitlesAndNotesFollowTheSettings)
{
    const juce::Rectangle<float> area (0, 0, 200, 90);
    FxResponseGraph graph;

    graph.build ("clipper", "Clip", readerOf ({ { "delta_mode", 1.0f } }), area);
    EXPECT_EQ (graph.getTitle(), "CLIP CURVE") << "the reader decides the delta_mode fallback";
    graph.build ("clipper", "Clip", readerOf ({ { "delta", 1.0f }, { "knee", 0.0f } }), area);
    EXPECT_EQ (graph.getTitle(), juce::String::fromUTF8 ("CLIP \xce\x94 DELTA"));
    // As a gain, -200 dB is 10^-10, almost zero, and the curve must still stay in the frame.
    graph.build ("clipper", "Clip", readerOf ({ { "ceiling_db", -200.0f } }), area);
    EXPECT_TRUE (area.expanded (1.5f).contains (graph.getDrawnBounds()));

    graph.build ("ms", "Wide", readerOf ({ { "xover_hz", 39.0f } }), area);
    EXPECT_EQ (graph.getTexts(), juce::StringArray ({ "WIDE CURVE" }));
    graph.build ("ms", "Wide", readerOf ({ { "xover_hz", 120.0f } }), area);
    // A note comes before the title; at 39 Hz there was none.
    EXPECT_EQ (graph.getTexts(), juce::StringArray ({ "MONO < 120 Hz", "WIDE CURVE" }));

    graph.build ("Phaser", "Phaser", readerOf ({}), area);
    EXPECT_EQ (graph.getTitle(), "PHASER CURVE");
}

TEST (FxResponseGraph, ATinyAreaKeepsItsFrameAndTitle)
{
    for (const auto area : { juce::Rectangle<float> (5, 5, 16, 60), juce::Rectangle<float> (5, 5, 60, 16) })
    {
        SCOPED_TRACE (area.toString());
        FxResponseGraph graph;
        graph.build ("eq", "EQ", readerOf ({ { "low_gain", 12.0f } }), area);
        EXPECT_TRUE (area.expanded (1.5f).contains (graph.getDrawnBounds())) << graph.getDrawnBounds().toString();
        EXPECT_EQ (graph.getTitle(), "EQ CURVE");

        juce::Image image (juce::Image::ARGB, 80, 80, true);
        juce::Graphics g (image);
        graph.draw (g);
    }
}

// A unit that holds none of its values is drawn as it plays: at its described defaults.
TEST (FxResponseGraph, AMissingValueIsDrawnAtTheDefaultThatPlays)
{
    const juce::Rectangle<float> area (0, 0, 240, 100);

    const auto picture = [&area] (const juce::String& type, const FxResponseGraph::ValueReader& reader)
    {
        FxResponseGraph graph;
        graph.build (type, type, reader, area);
        juce::Image image (juce::Image::ARGB, 240, 100, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        graph.draw (g);
        return image;
    };

    const auto samePixels = [] (const juce::Image& a, const juce::Image& b)
    {
        // Only the size of a is walked, so b must be at least as large; both pictures here are 240
        // by 100.
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        return true;
    };

    for (const auto* type : allTypes)
    {
        SCOPED_TRACE (type);
        std::map<juce::String, float> defaults;

        for (const auto& spec : getFxParameterSpecs (type))
            defaults[spec.parameterId] = spec.defaultValue;

        // A fallback in the graph that differs from the described default shows up here as soon as
        // it changes one pixel.
        EXPECT_TRUE (samePixels (picture (type, readerOf ({})), picture (type, readerOf (defaults))));
    }
}
