#pragma once

#include <juce_core/juce_core.h>

/** The start time a web address names through its "t" or "start" parameter (query first, then
    fragment): "90", "90s", "1m30s", "1h2m3s". */
struct UrlStartTime
{
    bool found = false;
    double seconds = 0.0;
};

UrlStartTime parseUrlStartTime (const juce::String& address);
