#include "backend/PosixProcess.h"

#include "util/ChildSpawn.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

std::unique_ptr<PosixProcess> PosixProcess::start (const Options& options, int& errorNumber)
{
    errorNumber = 0;

    util::SpawnRequest request;
    request.arguments = options.arguments;
    request.arguments.insert (0, options.executable);
    request.workingFolder = options.workingFolder;
    request.ownSession = true;
    request.parentDeathSignal = options.parentDeathSignal;

    // A log that cannot be opened must not stop the start: the output then goes nowhere.
    int log = -1;

    if (options.outputLog != juce::File())
        log = ::open (options.outputLog.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    else
    {
        request.standardOutput = STDOUT_FILENO;
        request.standardError = STDERR_FILENO;
    }

    if (log >= 0)
        request.standardOutput = request.standardError = log;

    // Only the standard streams go across: the application's own sockets (the OSC port among them)
    // must not stay open in the server, or the port would remain taken after the application quits.
    const auto child = util::spawnChild (request, errorNumber);

    if (log >= 0)
        ::close (log);

    if (child < 0)
        return nullptr;

    return std::unique_ptr<PosixProcess> (new PosixProcess (child));
}

PosixProcess::~PosixProcess()
{
    // Reap a child that has already ended so that it does not linger as a zombie.
    isRunning();
}

bool PosixProcess::isRunning()
{
    if (reaped || pid <= 0)
        return false;

    int status = 0;
    const auto r = ::waitpid (pid, &status, WNOHANG);

    if (r == 0)
        return true;

    if (r == pid)
    {
        exitKnown = true;
        exitStatus = status;
    }

    if (r == pid || (r < 0 && errno == ECHILD))
        reaped = true;

    return ! reaped;
}

juce::String PosixProcess::describeExit() const
{
    if (! exitKnown)
        return {};

    if (WIFEXITED (exitStatus))
        return "exit status " + juce::String (WEXITSTATUS (exitStatus));

    if (WIFSIGNALED (exitStatus))
    {
        const int signal = WTERMSIG (exitStatus);
        const char* name = ::sigabbrev_np (signal);
        return "killed by signal " + juce::String (signal)
               + (name != nullptr ? " (SIG" + juce::String (name) + ")" : juce::String());
    }

    return {};
}

bool PosixProcess::waitForExit (int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    while (isRunning())
    {
        if (juce::Time::getMillisecondCounterHiRes() >= end)
            return false;

        juce::Thread::sleep (10);
    }

    return true;
}

bool PosixProcess::terminateGroup (int termWaitMs, int killWaitMs)
{
    if (! isRunning())
        return true;

    // The child leads its own session, so its group id is its pid; the group also takes
    // down any worker processes the server started.
    ::kill (-pid, SIGTERM);

    if (waitForExit (termWaitMs))
        return true;

    ::kill (-pid, SIGKILL);
    return waitForExit (killWaitMs);
}
