/*
 * Holds colour constants as plain integers, which the painting code wraps in juce::Colour at the
 * point of drawing.
 */
#pragma once

#include <juce_core/juce_core.h>

/** The progress overlay's own colours (ARGB); the shared ones come from the palette. */
namespace OverlayColours
{
// The top byte is opacity: e0 is 224 of 255, so about 88 percent covers what lies beneath.
constexpr juce::uint32 dimming = 0xe01e1e1e;
constexpr juce::uint32 shadow = 0x6b000000;
constexpr juce::uint32 songReadyBorder = 0xd94caf50;
constexpr juce::uint32 ringTrack = 0xff2d2d30;
constexpr juce::uint32 spinner = 0xa61e90ff;
constexpr juce::uint32 tipBox = 0xd92d2d30;
constexpr juce::uint32 tipOutline = 0xff34343a;
constexpr juce::uint32 cardButton = 0xff2d2d30;
constexpr juce::uint32 cardFill = 0xff303036;
constexpr juce::uint32 cardOutline = 0xff34343a;
constexpr juce::uint32 cardHoverOutline = 0xd91e90ff;
constexpr juce::uint32 badgeFill = 0xff2196f3;
constexpr juce::uint32 badgeOutline = 0xff4fc3f7;
constexpr juce::uint32 nameFill = 0xff2d2d30;
constexpr juce::uint32 nameText = 0xff00d4aa;
constexpr juce::uint32 rotationTrack = 0xd92d2d30;
// Used while the pointer is on the card or the panel is being resized; rotationIdle applies
// otherwise.
constexpr juce::uint32 rotationActive = 0xd900d4aa;
constexpr juce::uint32 rotationIdle = 0xd9007acc;
constexpr juce::uint32 grip = 0x8ca6a6b2;
} // namespace OverlayColours
