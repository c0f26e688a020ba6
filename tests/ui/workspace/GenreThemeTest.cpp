#include "ui/GenreTheme.h"

#include <gtest/gtest.h>

TEST (GenreTheme, KeyWordsPickTheFirstMatchingTheme)
{
    const struct
    {
        const char* genre;
        const char* theme;
    } cases[] = {
        { "West Coast trap", "G-Funk" }, { "gfunk", "G-Funk" },     { "G-FUNK bounce", "G-Funk" },
        { "drill trap", "Trap" },        { "lofi house", "Lo-Fi" }, { "lo-fi", "Lo-Fi" },
        { "unchilled", "Lo-Fi" },        { "classic house", "Boom Bap" }, { "90s", "Boom Bap" },
        { "UK Drill", "Drill" },         { "EDM", "House" },        { "club", "House" },
        { "jazz", "Default" },           { "", "Default" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (GenreTheme::forGenre (c.genre).name, c.theme) << c.genre;
}

TEST (GenreTheme, ColoursOfTheTable)
{
    const GenreTheme standard;
    EXPECT_EQ (standard.name, "Default");
    EXPECT_EQ (standard.background.getARGB(), 0xff1a1a2eu);
    EXPECT_EQ (standard.spectrumHigh.getARGB(), 0xff9b59b6u);

    const auto trap = GenreTheme::forGenre ("trap");
    EXPECT_EQ (trap.secondary.getARGB(), 0xff1a1a1au);
    EXPECT_EQ (trap.waveformFill.getARGB(), 0x60e74c3cu);
    EXPECT_EQ (trap.spectrumPeak.getARGB(), 0xffffff00u);
    EXPECT_EQ (GenreTheme::forGenre ("boom bap").accent.getARGB(), 0xff1a1a1au);
    EXPECT_EQ (GenreTheme::forGenre ("lofi").spectrumPeak.getARGB(), 0xffffe4b5u);
    EXPECT_EQ (GenreTheme::forGenre ("drill").gridColour.getARGB(), 0x201e3a5fu);
    EXPECT_EQ (GenreTheme::forGenre ("house").background.getARGB(), 0xff0a0a1eu);
    EXPECT_EQ (GenreTheme::forGenre ("g-funk").background.getARGB(), 0xff1a0a2eu);
}
