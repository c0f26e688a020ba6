#include "backend/PosixProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
struct SpawnAttributes
{
    SpawnAttributes()
    {
        posix_spawn_file_actions_init (&actions);
        posix_spawnattr_init (&attributes);
    }

    ~SpawnAttributes()
    {
        posix_spawn_file_actions_destroy (&actions);
        posix_spawnattr_destroy (&attributes);
    }

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};
} // namespace

std::unique_ptr<PosixProcess> PosixProcess::start (const Options& options, int& errorNumber)
{
    errorNumber = 0;
    SpawnAttributes spawn;

    const auto folder = options.workingFolder.getFullPathName().toStdString();
    const auto log = options.outputLog.getFullPathName().toStdString();

    int result = posix_spawn_file_actions_addopen (&spawn.actions, 0, "/dev/null", O_RDONLY, 0);

    if (result == 0 && options.outputLog != juce::File())
    {
        // A log that cannot be opened must not stop the start: the output then goes nowhere.
        const int probe = ::open (log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        const bool logUsable = probe >= 0;

        if (logUsable)
            ::close (probe);

        result = logUsable ? posix_spawn_file_actions_addopen (&spawn.actions, 1, log.c_str(),
                                                               O_WRONLY | O_CREAT | O_APPEND, 0600)
                           : posix_spawn_file_actions_addopen (&spawn.actions, 1, "/dev/null", O_WRONLY, 0);
        if (result == 0)
            result = posix_spawn_file_actions_adddup2 (&spawn.actions, 1, 2);
    }

    // The application's own sockets (the OSC port among them) must not stay open in the server,
    // or the port would remain taken after the application quits.
    if (result == 0)
        result = posix_spawn_file_actions_addclosefrom_np (&spawn.actions, 3);

    if (result == 0 && options.workingFolder != juce::File())
        result = posix_spawn_file_actions_addchdir_np (&spawn.actions, folder.c_str());

    if (result == 0)
        result = posix_spawnattr_setflags (&spawn.attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK
                                                                  | POSIX_SPAWN_SETSIGDEF);
    sigset_t noSignals, allSignals;
    sigemptyset (&noSignals);
    sigfillset (&allSignals);

    if (result == 0)
        result = posix_spawnattr_setsigmask (&spawn.attributes, &noSignals);

    if (result == 0)
        result = posix_spawnattr_setsigdefault (&spawn.attributes, &allSignals);

    if (result != 0)
    {
        errorNumber = result;
        return nullptr;
    }

    std::vector<std::string> argumentTexts;
    argumentTexts.push_back (options.executable.toStdString());

    for (auto& a : options.arguments)
        argumentTexts.push_back (a.toStdString());

    std::vector<char*> argv;

    for (auto& a : argumentTexts)
        argv.push_back (a.data());

    argv.push_back (nullptr);

    pid_t child = -1;
    result = posix_spawnp (&child, argumentTexts.front().c_str(), &spawn.actions, &spawn.attributes,
                           argv.data(), environ);

    if (result != 0)
    {
        errorNumber = result;
        return nullptr;
    }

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

    if (r == pid || (r < 0 && errno == ECHILD))
        reaped = true;

    return ! reaped;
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
