#pragma once

#include <juce_core/juce_core.h>

/** An "/error" notice. */
struct BackendError
{
    juce::String requestId;
    int code = 0;
    juce::String message;
    bool recoverable = true;

    /** Never fails. Text that is not a JSON object gives the defaults (recoverable);
        an object without "recoverable" reads as not recoverable. */
    static BackendError fromJson (const juce::String& text);
};
