#pragma once

#include <juce_graphics/juce_graphics.h>

/** The colours of the take panel's rows and take items. */
namespace TakeLaneColours
{
constexpr juce::uint32 card = 0xff252526;
constexpr juce::uint32 cardOutline = 0xff34343a;
constexpr juce::uint32 primaryText = 0xffe6e6ec;
constexpr juce::uint32 secondaryText = 0xffa6a6b2;
constexpr juce::uint32 mutedText = 0xff686874;
constexpr juce::uint32 itemBackground = 0xff2d2d30;
constexpr juce::uint32 itemHoverBackground = 0xff34343c;
constexpr juce::uint32 green = 0xff4caf50;
constexpr juce::uint32 likedGreen = 0xff1f9d6a;
constexpr juce::uint32 dislikedRed = 0xffb33a46;
constexpr juce::uint32 activeBlueFill = 0xff007acc;
constexpr juce::uint32 activeOutlineBlue = 0xff1e90ff;
constexpr juce::uint32 activeDot = 0xff18f0c8;
constexpr juce::uint32 buttonGrey = 0xff3e3e42;
constexpr juce::uint32 ratingButtonGrey = 0xff303036;
constexpr juce::uint32 stopRed = 0xfff44336;
constexpr juce::uint32 hoverOutlineBase = 0xff3f3f46;

/** The colour with its alpha byte replaced. */
inline juce::Colour at (juce::uint32 argb, int alpha) noexcept
{
    return juce::Colour (argb).withAlpha ((juce::uint8) juce::jlimit (0, 255, alpha));
}
} // namespace TakeLaneColours
