#pragma once

#include <juce_core/juce_core.h>

/** Room size and damping of the send-return reverb for a genre. */
struct SendReverbProfile
{
    float roomSize = 0.5f;
    float damping = 0.52f;
};

/** Orchestral and film genres get the largest room, ambient and trap-soul the next, the jazz and
    lo-fi families a warm mid room, and every other genre the plain one. */
SendReverbProfile sendReverbProfileForGenre (const juce::String& genre);

/** The reverb send level of a freshly generated track, from its kind (drums and percussion, bass,
    strings, choirs, pads and other sustained parts, brass, woodwinds, leads, the rest) and how wet
    the genre is played. program is the General MIDI program (-1 unknown), channel 0-based (-1
    unknown). The caller clamps the result to 0..1. */
float sendLevelForTrack (const juce::String& genre, const juce::String& trackName, int program, int channel);
