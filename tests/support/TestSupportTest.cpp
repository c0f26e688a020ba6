#include "support/TestSupport.h"

#include <gtest/gtest.h>

TEST (TestSupport, RunUntilSeesAsyncCallsAndTimesOut)
{
    bool called = false;
    juce::MessageManager::callAsync ([&called] { called = true; });
    EXPECT_TRUE (testsupport::runUntil ([&called] { return called; }, 2000));
    EXPECT_FALSE (testsupport::runUntil ([] { return false; }, 20));
}

TEST (TestSupport, UserFoldersAreIsolated)
{
    const auto config = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    EXPECT_TRUE (config.getFullPathName().startsWith ("/tmp/orvane-test-")) << config.getFullPathName();
}
