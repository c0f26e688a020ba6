/*
 * Runs one child process and collects its output and exit code. When capturing, start puts both
 * output streams on one pipe; waitForExit then alternates between draining that pipe and checking
 * for the end, and readAllOutput builds on it. Once ended is set, the process id is neither waited
 * on nor signalled again.
 */
#include "util/Subprocess.h"

#include "util/ChildSpawn.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace util
{
namespace
{
constexpr size_t maxOutputBytes = 1u << 20;
}

Subprocess::~Subprocess()
{
    kill();

    if (outputPipe >= 0)
        ::close (outputPipe);
}

bool Subprocess::start (const Options& options)
{
    jassert (pid < 0); // one run per object

    SpawnRequest request;
    request.arguments = options.arguments;
    request.parentDeathSignal = options.parentDeathSignal;
    int pipeEnds[2] = { -1, -1 };

    if (options.captureOutput)
    {
        if (::pipe2 (pipeEnds, O_CLOEXEC) != 0)
            return false;

        request.standardOutput = request.standardError = pipeEnds[1];
    }

    int error = 0;
    pid = spawnChild (request, error);

    // The parent's copy of the write end must be closed, or reading would never reach end of file
    // once the child has gone.
    if (pipeEnds[1] >= 0)
        ::close (pipeEnds[1]);

    if (pid < 0)
    {
        if (pipeEnds[0] >= 0)
            ::close (pipeEnds[0]);

        return false;
    }

    outputPipe = pipeEnds[0];

    if (outputPipe >= 0)
        ::fcntl (outputPipe, F_SETFL, ::fcntl (outputPipe, F_GETFL) | O_NONBLOCK);

    return true;
}

void Subprocess::reap (int status)
{
    ended = true;
    // A child ended by a signal has no exit status and is given -1.
    exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}

bool Subprocess::isRunning()
{
    if (pid <= 0 || ended)
        return false;

    int status = 0;
    const auto r = ::waitpid (pid, &status, WNOHANG);

    if (r == pid)
        reap (status);
    else if (r < 0 && errno == ECHILD)
        ended = true;

    return ! ended;
}

void Subprocess::drainOutput()
{
    if (outputPipe < 0)
        return;

    char buffer[4096];

    for (;;)
    {
        const auto n = ::read (outputPipe, buffer, sizeof (buffer));

        if (n > 0)
        {
            // Past the limit bytes are still read but dropped, so the child does not stall on a
            // full pipe. With 1048000 bytes held, a read of 4096 adds only 576.
            if (output.size() < maxOutputBytes)
                output.append (buffer, std::min ((size_t) n, maxOutputBytes - output.size()));

            continue;
        }

        if (n < 0 && errno == EINTR)
            continue;

        if (n == 0)
        {
            ::close (outputPipe);
            outputPipe = -1;
        }

        return; // EAGAIN: nothing more for now
    }
}

bool Subprocess::waitForExit (int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    for (;;)
    {
        drainOutput();

        if (! isRunning())
        {
            // Picks up what the child wrote between the drain above and its exit.
            drainOutput();
            return true;
        }

        const auto left = end - juce::Time::getMillisecondCounterHiRes();

        if (left <= 0)
            return false;

        // Output wakes the wait at once; the end of the process is polled for.
        pollfd input { outputPipe, POLLIN, 0 };

        if (outputPipe >= 0)
            ::poll (&input, 1, (int) std::min (10.0, left));
        else
            juce::Thread::sleep ((int) std::min (10.0, left));
    }
}

juce::String Subprocess::readAllOutput (int timeoutMs)
{
    // On a timeout the child runs on, and the output received so far is returned.
    waitForExit (timeoutMs);
    return juce::String::fromUTF8 (output.data(), (int) output.size());
}

void Subprocess::kill()
{
    // This check also reaps a child that has already ended, so the signal cannot reach a process
    // that was given the same id later.
    if (! isRunning())
        return;

    ::kill (pid, SIGKILL);
    int status = 0;

    while (::waitpid (pid, &status, 0) < 0 && errno == EINTR) {}

    reap (status);
}
} // namespace util
