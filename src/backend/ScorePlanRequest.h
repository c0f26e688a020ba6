#pragma once

#include "backend/VocalPocket.h"

#include <juce_core/juce_core.h>

/** The "vocal/orchestrate_overdub" params: a vocal take to orchestrate over a score plan. */
struct ScorePlanRequest
{
    juce::String wavPath;
    juce::String genreId;
    double bpm = 0.0;
    int timeSignatureNumerator = 4;
    int timeSignatureDenominator = 4;
    int totalBars = 0;
    juce::var scorePlan;
    juce::var dawState;
    bool sendPocketSettings = false;   // false: "vocal_pocket" is the plain flag below
    bool vocalPocketWanted = true;
    VocalPocket vocalPocket;

    juce::var toVar() const;
};
