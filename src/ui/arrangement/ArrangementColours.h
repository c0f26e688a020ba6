#pragma once

#include "ui/Palette.h"

// Colours the arrangement frame, ruler and overlays paint with, beside the shared palette.
namespace UI::ArrangementColours
{
constexpr juce::uint32 background = Palette::windowBackground;
constexpr juce::uint32 toolbar = Palette::panelBackground;
constexpr juce::uint32 separator = Palette::frameOutline;
constexpr juce::uint32 dimText = Palette::secondaryText;
constexpr juce::uint32 lightText = Palette::primaryText;
constexpr juce::uint32 block = Palette::trackBackground;
constexpr juce::uint32 loopOn = Palette::accent;
constexpr juce::uint32 orange = 0xffe67e22;
constexpr juce::uint32 amber = 0xffffb74d;
constexpr juce::uint32 midiAccent = 0xff00d4aa;
constexpr juce::uint32 audioAccent = 0xff2196f3;
constexpr juce::uint32 sectionBand = 0xff1a1a1a;
constexpr juce::uint32 trackList = Palette::windowBackground; // under the headers, which paint it in their corners
constexpr juce::uint32 repairedFill = 0x3d10b981;
constexpr juce::uint32 repairedRulerFill = 0x7310b981;
constexpr juce::uint32 repairedOutline = 0xff4dcba1;
constexpr juce::uint32 regeneratingLabelFill = 0xf00e1520;
constexpr juce::uint32 repairedLabelFill = 0xf00b1c16;

/** The header cell over the track list: the toolbar colour darkened by 0.12. */
inline juce::Colour headerCell() { return juce::Colour (toolbar).darker (0.12f); }
} // namespace UI::ArrangementColours
