/*
 * Looks up note shades in a fixed table where each colour and key pair has exactly one possible
 * slot, and works a shade out again when the slot holds another pair. The returned references
 * point into the table, so a later lookup that lands on the same slot overwrites what they show.
 */
#include "ui/pianoroll/NoteShades.h"

#include "ui/Palette.h"

NoteShades::Shade NoteShades::shadeOf (juce::Colour fill) noexcept
{
    const auto outline = fill.darker (0.3f), bar = fill.brighter (0.4f);
    return { fill, outline, bar, NoteLayer::Ink::of (fill), NoteLayer::Ink::of (outline), NoteLayer::Ink::of (bar) };
}

const NoteShades::Shade& NoteShades::note (juce::Colour trackColour, int velocity) noexcept
{
    return find (trackColour, juce::jmax (velocity, ghostKey + 1)); // ghostKey is no velocity
}

const NoteShades::Shade& NoteShades::ghost (juce::Colour trackColour) noexcept
{
    return find (trackColour, ghostKey);
}

const NoteShades::Shade& NoteShades::find (juce::Colour trackColour, int key) noexcept
{
    const auto argb = trackColour.getARGB();
    const auto slot = ((argb * 2654435761u) ^ ((juce::uint32) key * 40503u)) % (juce::uint32) entries.size();
    auto& entry = entries[slot];

    if (!entry.used || entry.key != key || entry.argb != argb)
    {
        entry.used = true;
        entry.argb = argb;
        entry.key = key;

        if (key == ghostKey)
        {
            const auto colour = trackColour.interpolatedWith (juce::Colour (Palette::secondaryText), 0.55f);
            const auto fill = colour.withAlpha ((juce::uint8) 0x29), outline = colour.withAlpha ((juce::uint8) 0x47);
            entry.shade = { fill, outline, {}, NoteLayer::Ink::of (fill), NoteLayer::Ink::of (outline), {} };
        }
        else
        {
            // Velocity 127 keeps the track colour's full brightness, 64 gives about 75 percent of
            // it and 0 gives half.
            entry.shade = shadeOf (trackColour.withBrightness (
                juce::jmin (1.0f, trackColour.getBrightness() * (0.5f + 0.5f * key / 127.0f))));
        }
    }

    return entry.shade;
}
