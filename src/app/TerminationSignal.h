#pragma once

#include <functional>
#include <signal.h>

/** Turns SIGTERM into a call on the message thread, so that ending the application from outside
    (a session logout, `kill`) takes the same road as the close button instead of dropping
    unsaved settings. One object at a time; the previous handler comes back when it is deleted.
*/
class TerminationSignal
{
public:
    explicit TerminationSignal (std::function<void()> onTerminate);
    ~TerminationSignal();

    bool isInstalled() const noexcept { return fds[0] >= 0; }

private:
    static void handleSignal (int);

    std::function<void()> callback;
    int fds[2] = { -1, -1 };
    struct sigaction previous
    {
    };

    TerminationSignal (const TerminationSignal&) = delete;
    TerminationSignal& operator= (const TerminationSignal&) = delete;
};
