#include "app/TerminationSignal.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace
{
// The only state the signal handler touches.
std::atomic<int> signalWriteFd{ -1 };
} // namespace

void TerminationSignal::handleSignal (int)
{
    const int savedErrno = errno;
    const int fd = signalWriteFd.load();

    if (fd >= 0)
    {
        const char byte = 1;
        [[maybe_unused]] const auto written = ::write (fd, &byte, 1);
    }

    errno = savedErrno;
}

TerminationSignal::TerminationSignal (std::function<void()> onTerminate)
    : callback (std::move (onTerminate))
{
    if (signalWriteFd.load() >= 0 || ::pipe2 (fds, O_CLOEXEC | O_NONBLOCK) != 0)
    {
        fds[0] = fds[1] = -1;
        return;
    }

    signalWriteFd.store (fds[1]);

    juce::LinuxEventLoop::registerFdCallback (fds[0],
                                              [this] (int fd)
                                              {
                                                  char buffer[16];
                                                  while (::read (fd, buffer, sizeof (buffer)) > 0)
                                                  {
                                                  }

                                                  if (callback)
                                                      callback();
                                              });

    struct sigaction action
    {
    };
    action.sa_handler = handleSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction (SIGTERM, &action, &previous);
}

TerminationSignal::~TerminationSignal()
{
    if (!isInstalled())
        return;

    ::sigaction (SIGTERM, &previous, nullptr);
    signalWriteFd.store (-1);
    juce::LinuxEventLoop::unregisterFdCallback (fds[0]);
    ::close (fds[0]);
    ::close (fds[1]);
}
