#pragma once

#include "ui/Palette.h"

/** The mixer's names for the shared colours, and the colours only its strips and meters use. */
namespace MixerPalette
{
using Palette::colour;
using Palette::panelBackground;
using Palette::secondaryText;
using Palette::windowBackground;
constexpr juce::uint32 outline = Palette::frameOutline, buttonBackground = Palette::trackBackground,
                       brightText = Palette::primaryText, dimText = Palette::disabledText,
                       trackColour = Palette::accent, muteOn = Palette::error, soloOn = Palette::warning;
constexpr juce::uint32 audioTrackColour = 0xff2196f3, live = 0xff00d4aa, highlight = 0xffffb74d,
                       selection = 0xffe67e22, clipRed = 0xffff2a2a, meterBody = 0xff1a1a1f,
                       meterOutline = 0xff34343a, meterClipOff = 0xff2a1818, meterGreen = 0xff2ecc71,
                       meterRed = 0xffff3b30, fxButton = 0x597b1fa2, fxText = 0xffe1bee7;
} // namespace MixerPalette
