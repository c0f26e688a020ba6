/*
 * Posts a flag-setting callback and runs the message loop until it has fired or the timeout
 * passes.
 */
#include "support/PostedMessages.h"

#include "support/TestSupport.h"

#include <memory>

namespace testsupport
{
bool handlePostedMessages (int timeoutMs)
{
    // Shared with the callback, which may still run after a timeout has ended this call.
    auto handled = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([handled] { *handled = true; });
    return runUntil ([handled] { return *handled; }, timeoutMs);
}
} // namespace testsupport
