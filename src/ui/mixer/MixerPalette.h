#pragma once

#include <juce_graphics/juce_graphics.h>

/** Colours of the mixer strips and meters beyond the shared palette. */
namespace MixerPalette
{
constexpr juce::uint32 windowBackground = 0xff1e1e1e;
constexpr juce::uint32 panelBackground = 0xff252526;
constexpr juce::uint32 outline = 0xff3f3f46;
constexpr juce::uint32 buttonBackground = 0xff2d2d30;
constexpr juce::uint32 brightText = 0xffe6e6ec;
constexpr juce::uint32 secondaryText = 0xffa6a6b2;
constexpr juce::uint32 dimText = 0xff686874;
constexpr juce::uint32 trackColour = 0xff007acc;
constexpr juce::uint32 audioTrackColour = 0xff2196f3;
constexpr juce::uint32 live = 0xff00d4aa;
constexpr juce::uint32 highlight = 0xffffb74d;
constexpr juce::uint32 selection = 0xffe67e22;
constexpr juce::uint32 muteOn = 0xfff44336;
constexpr juce::uint32 soloOn = 0xffffc107;
constexpr juce::uint32 clipRed = 0xffff2a2a;
constexpr juce::uint32 meterBody = 0xff1a1a1f;
constexpr juce::uint32 meterOutline = 0xff34343a;
constexpr juce::uint32 meterClipOff = 0xff2a1818;
constexpr juce::uint32 meterGreen = 0xff2ecc71;
constexpr juce::uint32 meterRed = 0xffff3b30;
constexpr juce::uint32 fxButton = 0x597b1fa2;
constexpr juce::uint32 fxText = 0xffe1bee7;

inline juce::Colour colour (juce::uint32 argb) noexcept { return juce::Colour (argb); }
} // namespace MixerPalette
