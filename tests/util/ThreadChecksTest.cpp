#include "util/ThreadChecks.h"

#include <gtest/gtest.h>

#include <thread>

// The test runner's main thread is the message thread.
TEST (ThreadChecks, TellTheMessageThreadFromAnyOther)
{
    EXPECT_TRUE (util::isOnMessageThread());
    EXPECT_FALSE (util::isOffMessageThread());

    bool onMessageThread = true, offMessageThread = false;
    std::thread worker ([&]
                        {
                            onMessageThread = util::isOnMessageThread();
                            offMessageThread = util::isOffMessageThread();
                        });
    worker.join();

    EXPECT_FALSE (onMessageThread);
    EXPECT_TRUE (offMessageThread);
}

// The build the tests run on keeps the checks, whatever its type.
TEST (ThreadChecksDeathTest, StopTheTestedBuildWhereTheRuleIsBroken)
{
    EXPECT_DEATH (
        {
            std::thread worker ([] { ORVANE_ASSERT_MESSAGE_THREAD; });
            worker.join();
        },
        "Thread rule broken \\(message thread only\\)");
    EXPECT_DEATH (ORVANE_ASSERT_NOT_MESSAGE_THREAD, "Thread rule broken \\(never the message thread\\)");
}
