#pragma once

#include <juce_core/juce_core.h>

/** The room an arrangement leaves for a vocal. Sent as stored; the backend interprets it. */
struct VocalPocket
{
    bool enabled = true;
    bool carveLeadInVocalBars = true;
    double leadVelocityScale = 0.55;
    double midDensityCap = 0.45;
    bool callResponseInGaps = true;
    int vocalRegisterLow = 55;    // MIDI notes
    int vocalRegisterHigh = 79;
    juce::String keyHint;
    double targetHeadroomDb = -6.0;

    juce::var toVar() const;
};
