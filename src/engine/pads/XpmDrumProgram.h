#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace hxv
{
/** What an MPC drum program (.xpm, XML) says about the first sixteen pads. */
struct XpmDrumProgram
{
    struct Pad
    {
        juce::File sampleFile; // default File when the pad has no sample that was found
        juce::String sampleName;
        int note = -1;             // -1 when the program maps no note to the pad
        float volume = 1.0f;       // linear
        float pan = 0.0f;          // -1..1
        float tuneSemitones = 0.0f;
        int muteGroup = 0;
        bool oneShot = true;
    };

    juce::String name;
    std::array<Pad, 16> pads;
};

/** Reads the program through the checked XML reader. A layer's sample is looked for beside the
    program, in its "Samples" folder and one folder up; a reference that is absolute or climbs out
    with ".." is looked for by its bare file name only, so a program never reaches files elsewhere.
    False with error set for a missing or unreadable file, a file that is no drum program, or a
    program none of whose pads names a sample that is found. Any thread. */
bool readXpmDrumProgram (const juce::File& file, XpmDrumProgram& program, juce::String& error);
} // namespace hxv
