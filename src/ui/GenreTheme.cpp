/*
 * Picks a colour theme from free genre text and mixes or compares themes. forGenre searches the
 * text for key words and fills the matching theme through makeTheme. blend gives the steps between
 * two themes, and sameColoursAs tells whether two themes would differ in colour.
 */
#include "ui/GenreTheme.h"

namespace
{
// The list must hold twelve colours in the order of the fields below: the pointer moves on once
// per field and the length is not checked.
GenreTheme makeTheme (const char* name, std::initializer_list<juce::uint32> c)
{
    GenreTheme t;
    t.name = name;
    auto* v = c.begin();
    for (auto* field : { &t.primary, &t.secondary, &t.accent, &t.waveformColour, &t.waveformHighlight,
                         &t.waveformFill, &t.spectrumLow, &t.spectrumMid, &t.spectrumHigh, &t.spectrumPeak,
                         &t.background, &t.gridColour })
        *field = juce::Colour (*v++);
    return t;
}

// Finds the words anywhere in the text, also inside longer words, and is case-sensitive, so the
// words must be in lower case like the text forGenre passes.
bool containsAny (const juce::String& text, std::initializer_list<const char*> words)
{
    for (auto* w : words)
        if (text.contains (w))
            return true;
    return false;
}
} // namespace

// The first match wins, so the order of the tests is part of the result: "Chill Trap" gives Trap
// and "Lo-Fi House" gives Lo-Fi.
GenreTheme GenreTheme::forGenre (const juce::String& genre)
{
    const auto g = genre.toLowerCase();

    // Colours are 0xAARRGGBB. The waveform fill and the grid reuse an opaque colour of the theme
    // with a low alpha, here 0x40 and 0x30, so what lies beneath shows through.
    if (containsAny (g, { "g-funk", "gfunk", "west coast" }))
        return makeTheme ("G-Funk", { 0xff9b59b6, 0xff2ecc71, 0xfff1c40f, 0xff9b59b6, 0xff2ecc71, 0x409b59b6,
                                      0xff2ecc71, 0xff9b59b6, 0xfff1c40f, 0xffffffff, 0xff1a0a2e, 0x309b59b6 });
    if (g.contains ("trap"))
        return makeTheme ("Trap", { 0xffe74c3c, 0xff1a1a1a, 0xffffffff, 0xffe74c3c, 0xffff6b6b, 0x60e74c3c,
                                    0xffe74c3c, 0xffff8c00, 0xffffffff, 0xffffff00, 0xff0d0d0d, 0x20e74c3c });
    if (containsAny (g, { "lo-fi", "lofi", "chill" }))
        return makeTheme ("Lo-Fi", { 0xffe67e22, 0xff8b4513, 0xfffff8dc, 0xffe67e22, 0xfffff8dc, 0x40e67e22,
                                     0xff8b4513, 0xffe67e22, 0xfffff8dc, 0xffffe4b5, 0xff2d1f14, 0x30e67e22 });
    if (containsAny (g, { "boom", "bap", "90s", "classic" }))
        return makeTheme ("Boom Bap", { 0xffdaa520, 0xff8b4513, 0xff1a1a1a, 0xffdaa520, 0xffffd700, 0x40daa520,
                                        0xff8b4513, 0xffdaa520, 0xffffd700, 0xffffffff, 0xff1a1408, 0x30daa520 });
    if (g.contains ("drill"))
        return makeTheme ("Drill", { 0xff1e3a5f, 0xff0d0d0d, 0xffe8e8e8, 0xff3498db, 0xffe8e8e8, 0x403498db,
                                     0xff1e3a5f, 0xff3498db, 0xffe8e8e8, 0xffffffff, 0xff0a0a12, 0x201e3a5f });
    if (containsAny (g, { "house", "edm", "dance", "club" }))
        return makeTheme ("House", { 0xff00ffff, 0xffff00ff, 0xffffff00, 0xff00ffff, 0xffff00ff, 0x4000ffff,
                                     0xffff00ff, 0xff00ffff, 0xffffff00, 0xffffffff, 0xff0a0a1e, 0x2000ffff });
    // No key word, or an empty genre, gives the theme with its default member values.
    return {};
}

// t is limited to 0..1, so an overshooting animation value cannot go past either end: 1.2 gives
// b's colours and -0.5 gives a's.
GenreTheme GenreTheme::blend (const GenreTheme& a, const GenreTheme& b, float t)
{
    // Starting from b gives the result b's name for every t, even at 0, where the colours are
    // still a's. A colour field added to the theme needs its own line below, or it jumps to b at
    // once.
    GenreTheme out = b;
    t = juce::jlimit (0.0f, 1.0f, t);
    out.primary = a.primary.interpolatedWith (b.primary, t);
    out.secondary = a.secondary.interpolatedWith (b.secondary, t);
    out.accent = a.accent.interpolatedWith (b.accent, t);
    out.waveformColour = a.waveformColour.interpolatedWith (b.waveformColour, t);
    out.waveformHighlight = a.waveformHighlight.interpolatedWith (b.waveformHighlight, t);
    out.waveformFill = a.waveformFill.interpolatedWith (b.waveformFill, t);
    out.spectrumLow = a.spectrumLow.interpolatedWith (b.spectrumLow, t);
    out.spectrumMid = a.spectrumMid.interpolatedWith (b.spectrumMid, t);
    out.spectrumHigh = a.spectrumHigh.interpolatedWith (b.spectrumHigh, t);
    out.spectrumPeak = a.spectrumPeak.interpolatedWith (b.spectrumPeak, t);
    out.background = a.background.interpolatedWith (b.background, t);
    out.gridColour = a.gridColour.interpolatedWith (b.gridColour, t);
    return out;
}

// The name is left out, so blend (a, b, 0) compares equal to a although it carries b's name. The
// match is exact, alpha included, and a new colour field has to be added here as well.
bool GenreTheme::sameColoursAs (const GenreTheme& o) const
{
    return primary == o.primary && secondary == o.secondary && accent == o.accent
           && waveformColour == o.waveformColour && waveformHighlight == o.waveformHighlight
           && waveformFill == o.waveformFill && spectrumLow == o.spectrumLow && spectrumMid == o.spectrumMid
           && spectrumHigh == o.spectrumHigh && spectrumPeak == o.spectrumPeak && background == o.background
           && gridColour == o.gridColour;
}
