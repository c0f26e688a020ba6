/*
 * Makes request ids from fresh UUIDs, written without dashes.
 */
#include "backend/RequestId.h"

void assignNewUuidString (juce::String& target)
{
    target = juce::Uuid().toString();
}

juce::String makeRequestId()
{
    juce::String id;
    assignNewUuidString (id);
    return id;
}
