#pragma once

#include "ui/pianoroll/NoteLayer.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <limits>

/** The colours a piano-roll note is drawn in, from its track colour and velocity, worked out once
    and kept: a whole-song view paints a hundred thousand notes a frame, and the brightness step
    goes through hue, saturation and brightness. A fixed table, so painting never allocates. */
class NoteShades
{
public:
    struct Shade
    {
        juce::Colour fill, outline, bar;
        NoteLayer::Ink fillInk, outlineInk, barInk; // the same, ready for the note layer
    };

    /** The fill darkens with falling velocity; the outline is darker, the velocity bar brighter. */
    const Shade& note (juce::Colour trackColour, int velocity) noexcept;
    /** A note of another track behind the active one: fill and outline only. */
    const Shade& ghost (juce::Colour trackColour) noexcept;

    static Shade shadeOf (juce::Colour fill) noexcept;

private:
    struct Entry
    {
        juce::uint32 argb = 0;
        int key = 0; // the velocity, or ghostKey
        bool used = false;
        Shade shade;
    };

    const Shade& find (juce::Colour trackColour, int key) noexcept;

    static constexpr int ghostKey = std::numeric_limits<int>::min();
    std::array<Entry, 1024> entries {};
};

/** One colour's inks at each alpha of a velocity tail, made as they are first needed: neighbouring
    notes mostly share a colour, and a tail is one fill per column. */
struct NoteTailInks
{
    /** The ink of colour at this alpha. */
    const NoteLayer::Ink& of (juce::Colour colour, juce::uint8 alpha) noexcept
    {
        if (colour.getARGB() != argb || ! used)
        {
            argb = colour.getARGB();
            used = true;
            made.fill (false);
        }

        if (! made[alpha])
        {
            byAlpha[alpha] = NoteLayer::Ink::of (colour.withAlpha (alpha));
            made[alpha] = true;
        }

        return byAlpha[alpha];
    }

private:
    juce::uint32 argb = 0;
    bool used = false;
    std::array<bool, 256> made {};
    std::array<NoteLayer::Ink, 256> byAlpha {};
};
