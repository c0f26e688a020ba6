#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace Project
{
constexpr int numSynthMacros = 8;

/** The macro properties in macro-index order: tone, resonance, drive, attack, release, glide, breath, space. */
const std::array<juce::Identifier, numSynthMacros>& synthMacroIds();

/** The nine "defaultSynth" properties of the default voice. */
const std::array<juce::Identifier, 9>& defaultSynthIds();

/** The macros and the properties that record where their values came from. */
bool isSynthMacroProperty (const juce::Identifier& property);
} // namespace Project
