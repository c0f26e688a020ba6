#pragma once

#include <juce_graphics/juce_graphics.h>

/** The application's fixed colours, shared by the look-and-feel and every panel that paints itself. */
namespace Palette
{
constexpr juce::uint32 windowBackground = 0xff1e1e1e;
constexpr juce::uint32 panelBackground = 0xff252526;
constexpr juce::uint32 trackBackground = 0xff2d2d30;
constexpr juce::uint32 fieldBackground = 0xff3c3c3c;
constexpr juce::uint32 buttonFace = 0xff3e3e42;
constexpr juce::uint32 frameOutline = 0xff3f3f46;
constexpr juce::uint32 hoveredButtonFace = 0xff505050;
constexpr juce::uint32 fieldOutline = 0xff5a5a5a;
constexpr juce::uint32 disabledText = 0xff686874;
constexpr juce::uint32 secondaryText = 0xffa6a6b2;
constexpr juce::uint32 accent = 0xff007acc;
constexpr juce::uint32 primaryText = 0xffe6e6ec;
constexpr juce::uint32 success = 0xff4caf50;
constexpr juce::uint32 warning = 0xffffc107;
constexpr juce::uint32 error = 0xfff44336;
constexpr juce::uint32 tabBar = 0xff28282b;
constexpr juce::uint32 transparent = 0x00000000;

inline juce::Colour colour (juce::uint32 argb) noexcept { return juce::Colour (argb); }
} // namespace Palette
