#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class PosixProcess;

/** Finds a Python interpreter and starts the backend server module, or adopts a server of the same
    user that already holds the backend's port; stops the server it started. The search and launch
    run on a launcher thread; the outcome reaches the callback on the message thread. */
class PythonManager
{
public:
    /** true when a server is there (started or adopted). */
    using LaunchCallback = std::function<void (bool)>;

    struct Settings
    {
        juce::File executableFolder = getExecutableFolder();
        int port = 9000;
        bool verbose = true;
        // Kept short so that quitting fits the application's shutdown watchdog.
        int termWaitMs = 1000;
        int killWaitMs = 500;
    };

    PythonManager();
    explicit PythonManager (Settings settings);
    ~PythonManager();

    /** Empty paths mean that the launcher finds them itself. Joins an earlier launch first,
        cancelling its interpreter search. */
    void startAsync (const juce::String& pythonPath, const juce::String& mainScriptPath, LaunchCallback callback);

    /** Only a server this manager started counts; an adopted one does not. */
    bool isRunning() const;

    /** The process id of the server this manager started, until its end is taken; 0 for none and
        for an adopted server. */
    int getServerPid() const;

    /** Ends the server this manager started (SIGTERM to its group, then SIGKILL). */
    void stop();

    /** Once the server this manager started has ended on its own: how it ended ("exit status 1",
        "killed by signal 9 (SIGKILL)", or "ended" when that is unknown), told once; it then no longer
        counts as started. Empty while it runs, after stop(), and for an adopted server. */
    juce::String takeServerEnd();

    /** The status text when the last launch found the port held by another user's program. */
    juce::String getLaunchProblem() const;

    juce::File getServerLogFile() const;
    juce::File getBackendLogFile() const;

    /** Runs on the launcher thread; true when a server is there. */
    bool launchServer (const juce::String& pythonPath, const juce::String& mainScriptPath, int port, bool verbose);

    /** The interpreter's path (a bundled one, a private venv's, else python3 or python on PATH), or
        empty; nothing is run to find it. */
    static juce::String findPython (const juce::File& executableFolder = getExecutableFolder());
    static juce::String findMainScript (const juce::File& executableFolder = getExecutableFolder());
    /** The folder holding the backend package (harmoback/): beside the executable, as it is
        installed, or four levels up in a build tree; a missing file when neither has it. */
    static juce::File findBackendRoot (const juce::File& executableFolder = getExecutableFolder());
    static bool isPortInUse (int port);
    static juce::File getExecutableFolder();

private:
    using AliveFlag = std::shared_ptr<std::atomic<bool>>;

    void runLauncher (AliveFlag alive, juce::String pythonPath, juce::String mainScriptPath, int port, bool verbose,
                      LaunchCallback callback);
    bool shouldAbandonLaunch() const;
    void writeLog (const juce::String& text, bool replace) const;

    Settings settings;
    juce::File logFolder;

    juce::CriticalSection lock;
    AliveFlag aliveFlag;
    std::atomic<bool> cancelLaunch { false };
    std::thread launcherThread;
    std::unique_ptr<PosixProcess> process;
    int serverPort = 0;
    juce::String launchProblem;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PythonManager)
};
