#pragma once

#include <juce_core/juce_core.h>

class AppState;

/** What the agent is told of the open project with each turn: tempo, key, genre, bars, mastering
    preset, the tracks in the order its track numbers refer to, and the FX buses with their units.
    The values are those its DAW actions take back. Message thread; reads only. */
juce::var buildAgentProjectSnapshot (AppState& appState);

/** Decibels of a gain to one decimal place, -60 for silence. */
double agentGainToDb (float gain);
