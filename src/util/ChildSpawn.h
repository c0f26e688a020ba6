#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

namespace util
{
/** How one child process starts. It gets the three standard streams named here and no other
    descriptor of the application's. */
struct SpawnRequest
{
    juce::StringArray arguments; // the program first: a path, or a bare name looked up on PATH
    juce::File workingFolder;    // none keeps the application's
    // Descriptors of the application that become the child's 0, 1 and 2; -1 gives /dev/null.
    int standardInput = -1;
    int standardOutput = -1;
    int standardError = -1;
    bool ownSession = false;   // leads a session and process group of its own
    int parentDeathSignal = 0; // sent to the child when the application ends, however it ends; 0 for none
};

/** Starts the child and returns its pid, or -1 with the errno of the failure (a program that
    cannot be run is reported here, not as an exit code). Any thread. */
pid_t spawnChild (const SpawnRequest& request, int& errorNumber);

/** Marks every descriptor above 2 close-on-exec now, and again before every fork of the process,
    so that children the framework and libraries start with fork and exec (file dialogs, openers,
    settings probes) inherit nothing either. Call once, early; calling it again does no harm. */
void keepDescriptorsFromChildren();

/** While one lives, no fork of the process begins (the framework's, a library's or ours): a socket
    opened under it is never copied into a child, which would hold it open until its exec. A port
    probed so would otherwise look taken by nobody. Keep it brief, and fork nothing under it. */
class ForkFence
{
public:
    ForkFence();
    ~ForkFence();

    ForkFence (const ForkFence&) = delete;
    ForkFence& operator= (const ForkFence&) = delete;
};

/** Starts the thread every child is forked on now, so that the first spawn (the backend's, on the
    start's way to a connected window) does not wait for a thread to start. Later calls do nothing. */
void startSpawnThread();

/** Sets FD_CLOEXEC on the descriptor; false when it is not open. */
bool setCloseOnExec (int descriptor);

/** The descriptors open in the process, from /proc/<pid>/fd, in ascending order; empty when it
    cannot be read. */
juce::Array<int> openDescriptorsOf (pid_t pid);
} // namespace util
