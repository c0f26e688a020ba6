/*
 * Collects the take panel's colours as compile-time ARGB values, some aliased from the shared
 * palette and some written out here, and turns one into a translucent colour when asked. An
 * aliased entry follows any palette change; a literal one does not.
 */
#pragma once

#include "ui/Palette.h"

/** The colours of the take panel's rows and take items. */
namespace TakeLaneColours
{
constexpr juce::uint32 card = Palette::panelBackground;
constexpr juce::uint32 cardOutline = 0xff34343a;
constexpr juce::uint32 primaryText = Palette::primaryText;
constexpr juce::uint32 secondaryText = Palette::secondaryText;
constexpr juce::uint32 mutedText = Palette::disabledText;
constexpr juce::uint32 itemBackground = Palette::trackBackground;
constexpr juce::uint32 itemHoverBackground = 0xff34343c;
constexpr juce::uint32 green = Palette::success;
constexpr juce::uint32 likedGreen = 0xff1f9d6a;
constexpr juce::uint32 dislikedRed = 0xffb33a46;
constexpr juce::uint32 activeBlueFill = Palette::accent;
constexpr juce::uint32 activeOutlineBlue = 0xff1e90ff;
constexpr juce::uint32 activeDot = 0xff18f0c8;
constexpr juce::uint32 buttonGrey = Palette::buttonFace;
constexpr juce::uint32 ratingButtonGrey = 0xff303036;
constexpr juce::uint32 stopRed = Palette::error;
constexpr juce::uint32 hoverOutlineBase = Palette::frameOutline;

/** The colour with its alpha byte replaced. */
inline juce::Colour at (juce::uint32 argb, int alpha) noexcept
{
    // Clamping has to come before the cast: 256 would otherwise wrap to 0 and make the colour
    // invisible.
    return juce::Colour (argb).withAlpha ((juce::uint8) juce::jlimit (0, 255, alpha));
}
} // namespace TakeLaneColours
