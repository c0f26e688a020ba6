#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <sys/types.h>

/** A child process in its own process group, started with a working folder, standard input from
    /dev/null and standard output and error appended to a log file; it inherits no other descriptor. Not thread-safe: one owner
    at a time. Destroying the object neither signals nor waits for the process. */
class PosixProcess
{
public:
    struct Options
    {
        juce::String executable;          // a path, or a bare name looked up on PATH
        juce::StringArray arguments;
        juce::File workingFolder;
        juce::File outputLog;             // appended to, mode 0600; /dev/null when it cannot be opened; inherited when empty
        int parentDeathSignal = 0;        // sent to the process when the application ends, however it ends
    };

    /** Returns the running process, or null with the errno of the failure. */
    static std::unique_ptr<PosixProcess> start (const Options& options, int& errorNumber);

    ~PosixProcess();

    pid_t getPid() const noexcept { return pid; }

    /** Reaps the child without blocking when it has ended. */
    bool isRunning();

    /** How the reaped process ended, in the user's words ("exit status 1", "killed by signal 9
        (SIGKILL)"); empty while it runs or when it was reaped elsewhere. */
    juce::String describeExit() const;

    /** Polls for the end of the process for up to the given time. */
    bool waitForExit (int timeoutMs);

    /** SIGTERM to the whole group, then SIGKILL when it outlives the first wait.
        Returns true when the process has ended and been reaped. */
    bool terminateGroup (int termWaitMs, int killWaitMs);

private:
    explicit PosixProcess (pid_t processId) noexcept : pid (processId) {}

    pid_t pid = -1;
    bool reaped = false;
    bool exitKnown = false;
    int exitStatus = 0; // as waitpid gave it

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PosixProcess)
};
