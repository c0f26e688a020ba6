#pragma once

#include <juce_core/juce_core.h>

/** Replaces the text with a new request id: the 32 lower-case hex digits of a random v4 UUID. */
void assignNewUuidString (juce::String& target);

/** A new request id, as assignNewUuidString writes it. */
juce::String makeRequestId();
