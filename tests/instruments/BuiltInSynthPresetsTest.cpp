#include "instruments/BuiltInSynthPresets.h"

#include <gtest/gtest.h>

#include <vector>

// A preset read while the program's files are still being initialised (a benchmark registering its
// presets, another file's table) must get its figures from every table. This file's objects are
// initialised before the library's, so the read below runs ahead of the presets file's own set-up.
namespace
{
struct Figure
{
    int row;
    const char* what;
    float expected;
    float (*read) (const hxv::BuiltInSynthPresetRecord&);
};

const Figure figures[] = {
    { 2, "amplitude release", 0.65f, [] (const hxv::BuiltInSynthPresetRecord& r) { return r.ampReleaseSec; } },
    { 0, "LFO rate", 5.3f, [] (const hxv::BuiltInSynthPresetRecord& r) { return r.lfoRateHz; } },
    { 3, "first oscillator's wave", 2.0f, [] (const hxv::BuiltInSynthPresetRecord& r) { return (float) r.osc1Wave; } },
    { 3, "first oscillator's mix", 0.56f, [] (const hxv::BuiltInSynthPresetRecord& r) { return r.osc1Mix; } },
    { 2, "filter cutoff", 1650.0f, [] (const hxv::BuiltInSynthPresetRecord& r) { return r.filterCutoffHz; } },
    { 1, "monophonic", 1.0f, [] (const hxv::BuiltInSynthPresetRecord& r) { return (float) r.monophonic; } },
};

std::vector<float> readFigures()
{
    std::vector<float> values;
    for (const auto& f : figures)
        values.push_back (f.read (hxv::getBuiltInSynthPresetRecord (f.row)));
    return values;
}

const std::vector<float> readWhileStarting = readFigures();
} // namespace

TEST (BuiltInSynthPresets, APresetReadWhileTheProgramStartsHasItsTablesFigures)
{
    const auto readNow = readFigures();

    for (size_t i = 0; i < std::size (figures); ++i)
    {
        SCOPED_TRACE (juce::String (hxv::getBuiltInSynthPresetRecord (figures[i].row).id) + ", " + figures[i].what);
        EXPECT_EQ (readWhileStarting[i], figures[i].expected);
        EXPECT_EQ (readNow[i], figures[i].expected);
    }
}
