#pragma once

#include <juce_events/juce_events.h>

namespace util
{
/** True on the message thread, and before any message loop exists (a model or engine built alone,
    as a headless test does). */
inline bool isOnMessageThread() noexcept
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager == nullptr || messageManager->isThisTheMessageThread();
}

/** True on any thread but the message thread. */
inline bool isOffMessageThread() noexcept
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager == nullptr || ! messageManager->isThisTheMessageThread();
}

/** Writes where a thread rule was broken to the standard error and stops the program. */
[[noreturn]] void threadRuleBroken (const char* file, int line, const char* rule) noexcept;
} // namespace util

// The thread rules of the classes that state them. A debug build, and any build made with
// ORVANE_THREAD_CHECKS (the one the tests run on), stops at once where one is broken, so the fault
// shows in the test that made it; any other release build checks nothing.
#if JUCE_DEBUG || defined(ORVANE_THREAD_CHECKS)
 #define ORVANE_ASSERT_MESSAGE_THREAD                                                                 \
     JUCE_BLOCK_WITH_FORCED_SEMICOLON (if (! util::isOnMessageThread())                               \
                                           util::threadRuleBroken (__FILE__, __LINE__, "message thread only");)
 #define ORVANE_ASSERT_NOT_MESSAGE_THREAD                                                             \
     JUCE_BLOCK_WITH_FORCED_SEMICOLON (if (! util::isOffMessageThread())                              \
                                           util::threadRuleBroken (__FILE__, __LINE__, "never the message thread");)
#else
 #define ORVANE_ASSERT_MESSAGE_THREAD     JUCE_BLOCK_WITH_FORCED_SEMICOLON (;)
 #define ORVANE_ASSERT_NOT_MESSAGE_THREAD JUCE_BLOCK_WITH_FORCED_SEMICOLON (;)
#endif
