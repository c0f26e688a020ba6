#pragma once

#include <juce_core/juce_core.h>

/** The snapshot of the session an agent turn may carry as "session_context". */
struct AgentSessionContext
{
    bool attached = true;
    int bpm = 0;
    int referenceBpm = 0;   // written only when at least 40
    juce::String key;
    juce::String genre;
    int bars = 8;
    double durationSeconds = 0.0;
    bool vocalPocket = false;
    int numTakes = 1;
    juce::StringArray tracks;
    juce::String selectedClip;
    juce::String activeBrowserUrl;
    juce::String projectName;
    juce::var dawState;     // written only when an object or array

    juce::var toVar() const;
};
