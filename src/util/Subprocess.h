#pragma once

#include <juce_core/juce_core.h>

#include <csignal>
#include <string>
#include <sys/types.h>

namespace util
{
/** A short-lived child process run to its end: a probe, an opener, a helper program. It is started
    through spawnChild, so it inherits only its standard streams; with captureOutput its output and
    errors come back through one pipe, otherwise they go to /dev/null. A child still running when
    the object goes is killed and reaped. One owner thread at a time. */
class Subprocess
{
public:
    struct Options
    {
        juce::StringArray arguments; // the program first: a path, or a bare name looked up on PATH
        bool captureOutput = false;
        int parentDeathSignal = SIGTERM; // 0 lets the child outlive the application
    };

    Subprocess() = default;
    ~Subprocess();

    /** False when the program could not be run. */
    bool start (const Options& options);

    pid_t getPid() const noexcept { return pid; }

    /** Reaps the child without blocking when it has ended. */
    bool isRunning();

    /** Polls for the end for up to the given time, reading the captured output meanwhile so a
        child that writes much never blocks on a full pipe. */
    bool waitForExit (int timeoutMs);

    /** The exit status of a child that ended normally, else -1. */
    int getExitCode() const noexcept { return exitCode; }

    /** Waits for the end (up to the time) and returns everything it wrote, at most 1 MB. */
    juce::String readAllOutput (int timeoutMs = 10000);

    void kill();

private:
    void drainOutput();
    void reap (int status);

    pid_t pid = -1;
    bool ended = false;
    int exitCode = -1;
    int outputPipe = -1;
    std::string output;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Subprocess)
};
} // namespace util
