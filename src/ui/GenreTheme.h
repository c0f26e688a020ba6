#pragma once

#include <juce_graphics/juce_graphics.h>

/** Twelve colours that tint the real-time views after the song's genre. */
struct GenreTheme
{
    juce::String name{ "Default" };
    juce::Colour primary{ 0xff007acc }, secondary{ 0xff00d4ff }, accent{ 0xffffffff };
    juce::Colour waveformColour{ 0xff007acc }, waveformHighlight{ 0xff00d4ff }, waveformFill{ 0x40007acc };
    juce::Colour spectrumLow{ 0xff00d4ff }, spectrumMid{ 0xff007acc }, spectrumHigh{ 0xff9b59b6 },
        spectrumPeak{ 0xffffffff };
    juce::Colour background{ 0xff1a1a2e }, gridColour{ 0x30ffffff };

    GenreTheme() = default;

    /** Picks a theme from key words of the genre text; anything else is "Default". */
    static GenreTheme forGenre (const juce::String& genre);

    /** Each of the twelve colours moved from a towards b by t (0..1); the name is b's. */
    static GenreTheme blend (const GenreTheme& a, const GenreTheme& b, float t);

    bool sameColoursAs (const GenreTheme& other) const;
};
