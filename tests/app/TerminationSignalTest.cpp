/*
 * Raises real SIGTERM signals in the test process and checks that TerminationSignal turns them
 * into callbacks on the message thread, that a second object stays uninstalled meanwhile, and that
 * the earlier handler is back once the first is gone.
 */
#include "app/TerminationSignal.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
void (*currentHandler()) (int)
{
    // With a null new action, sigaction only reads the current handler and changes nothing.
    struct sigaction action
    {
    };
    ::sigaction (SIGTERM, nullptr, &action);
    return action.sa_handler;
}
} // namespace

TEST (TerminationSignalTest, SigtermBecomesAMessageThreadCall)
{
    const auto before = currentHandler();
    const auto messageThread = std::this_thread::get_id();
    int calls = 0;
    bool onMessageThread = false;

    {
        TerminationSignal signal (
            [&]
            {
                ++calls;
                onMessageThread = std::this_thread::get_id() == messageThread;
            });
        ASSERT_TRUE (signal.isInstalled());

        // A second one while the first is installed stays inert.
        TerminationSignal second ([] {});
        EXPECT_FALSE (second.isInstalled());

        ASSERT_EQ (::raise (SIGTERM), 0);
        EXPECT_TRUE (testsupport::runUntil ([&] { return calls == 1; }));
        EXPECT_TRUE (onMessageThread);

        ASSERT_EQ (::raise (SIGTERM), 0);
        EXPECT_TRUE (testsupport::runUntil ([&] { return calls == 2; }));
    }

    EXPECT_EQ (currentHandler(), before);
}
