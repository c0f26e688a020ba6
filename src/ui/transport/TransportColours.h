/*
 * Names 32-bit ARGB values for the transport bar; those taken from Palette change with it, the
 * rest are set here.
 */
#pragma once

#include "ui/Palette.h"

/** The transport bar's status and state colours beyond the shared palette. */
namespace TransportColours
{
constexpr juce::uint32 playing = Palette::success;
constexpr juce::uint32 neutral = Palette::secondaryText;
constexpr juce::uint32 progress = Palette::accent;
constexpr juce::uint32 countIn = Palette::warning;
constexpr juce::uint32 arming = 0xffffb74d;
constexpr juce::uint32 failure = Palette::error;
constexpr juce::uint32 metronomeOn = 0xff00d4aa;
constexpr juce::uint32 metronomeGlow = 0xff18f0c8;
// The alpha byte 0x8c is 140 of 255, so the red covers about 55 percent of what lies behind.
constexpr juce::uint32 armedRecord = 0x8cf44336;
constexpr juce::uint32 idleRecord = 0xff6e2228;
constexpr juce::uint32 toolsFace = 0xff383839;
constexpr juce::uint32 pressedFace = Palette::windowBackground;
constexpr juce::uint32 warningOutline = 0xfffb9517;
} // namespace TransportColours
