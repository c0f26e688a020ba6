#include "backend/PythonManager.h"

#include "backend/JsonRpcClient.h"
#include "backend/PosixProcess.h"
#include "backend/PosixSocketOwner.h"
#include "util/ChildSpawn.h"

#include <juce_events/juce_events.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
juce::File fourLevelsUp (const juce::File& folder)
{
    return folder.getParentDirectory().getParentDirectory().getParentDirectory().getParentDirectory();
}

juce::String programNameOf (pid_t pid)
{
    // The command line's first argument, up to its NUL; empty once the process has ended.
    juce::MemoryBlock bytes;
    juce::File ("/proc/" + juce::String ((int) pid) + "/cmdline").loadFileAsData (bytes);

    if (bytes.isEmpty())
        return {};

    const auto* text = static_cast<const char*> (bytes.getData());
    size_t length = 0;

    while (length < bytes.getSize() && text[length] != 0)
        ++length;

    return juce::String::fromUTF8 (text, (int) length).fromLastOccurrenceOf ("/", false, false);
}

/** Which processes hold the port, for the log: a port taken by a program that is not the backend is
    then found from the log alone. Only the program's name: another program's arguments may hold a secret. */
juce::String describePortHolders (int port)
{
    juce::String text;

    for (const auto pid : SocketOwner::udpPortHolders (port))
        text << "Port " << port << " is held by pid " << (int) pid << ": "
             << programNameOf (pid) << "\n";

    return text.isNotEmpty() ? text : "Port " + juce::String (port) + " is held by no process of this user that can be seen\n";
}

bool existsAsFile (const juce::File& f)
{
    return f.getFullPathName().isNotEmpty() && f.existsAsFile();
}

// Code is only run from folders that nobody but this user (or root) can change; otherwise another
// local user could put a module first on the interpreter's path.
bool isSafelyOwned (const juce::File& f)
{
    struct stat info {};

    if (::stat (f.getFullPathName().toRawUTF8(), &info) != 0)
        return false;

    return (info.st_uid == ::getuid() || info.st_uid == 0) && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The interpreter is looked up on PATH without being run: with a version manager's shim each start
// of it costs a quarter of a second, and the server start is the one start that matters. An
// interpreter that is not Python 3 shows as a server that ends at once, with its exit status.
juce::String findOnPath (const juce::String& command)
{
    const juce::String path (std::getenv ("PATH"));

    for (const auto& folder : juce::StringArray::fromTokens (path, ":", {}))
    {
        // An empty entry would mean the working folder, which is no place to take code from.
        if (folder.isEmpty() || ! juce::File::isAbsolutePath (folder))
            continue;

        const auto candidate = juce::File (folder).getChildFile (command);

        if (candidate.existsAsFile() && ::access (candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
            return candidate.getFullPathName();
    }

    return {};
}

juce::String findPythonUnless (const juce::File& executableFolder, const std::function<bool()>& shouldStop)
{
    const auto bundled = executableFolder.getChildFile ("python").getChildFile ("bin").getChildFile ("python3");

    if (existsAsFile (bundled))
        return bundled.getFullPathName();

    const auto venv = fourLevelsUp (executableFolder).getChildFile (".venv");
    const auto venvPython = venv.getChildFile ("bin").getChildFile ("python");

    if (existsAsFile (venvPython) && isSafelyOwned (venv) && isSafelyOwned (venv.getChildFile ("bin"))
        && isSafelyOwned (venvPython))
        return venvPython.getFullPathName();

    for (auto* command : { "python3", "python" })
    {
        if (shouldStop())
            return {};

        if (const auto found = findOnPath (command); found.isNotEmpty())
            return found;
    }

    return {};
}

juce::File stateLogFolder()
{
    juce::String base (std::getenv ("XDG_STATE_HOME"));
    auto folder = base.isNotEmpty() ? juce::File (base)
                                    : juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                                          .getChildFile (".local").getChildFile ("state");
    folder = folder.getChildFile ("Orvane").getChildFile ("logs");

    if (folder.createDirectory())
        ::chmod (folder.getFullPathName().toRawUTF8(), 0700);

    return folder;
}
} // namespace

//==============================================================================
PythonManager::PythonManager() : PythonManager (Settings {}) {}

PythonManager::PythonManager (Settings s)
    : settings (std::move (s)), aliveFlag (std::make_shared<std::atomic<bool>> (true))
{
    // An installed binary's folder is usually not writable; the logs then go to the user's state folder.
    logFolder = settings.executableFolder.hasWriteAccess() ? settings.executableFolder : stateLogFolder();
    ensureLoopbackBypassesProxy();
}

PythonManager::~PythonManager()
{
    aliveFlag->store (false);
    cancelLaunch = true;

    if (launcherThread.joinable())
        launcherThread.join();

    stop();
}

juce::File PythonManager::getExecutableFolder()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
}

juce::File PythonManager::getServerLogFile() const
{
    return logFolder.getChildFile ("python_server.log");
}

juce::File PythonManager::getBackendLogFile() const
{
    return logFolder.getChildFile ("python_backend.log");
}

juce::String PythonManager::getLaunchProblem() const
{
    const juce::ScopedLock sl (lock);
    return launchProblem;
}

void PythonManager::startAsync (const juce::String& pythonPath, const juce::String& mainScriptPath,
                                LaunchCallback callback)
{
    if (launcherThread.joinable())
    {
        cancelLaunch = true;
        launcherThread.join();
    }

    cancelLaunch = false;
    launcherThread = std::thread (&PythonManager::runLauncher, this, aliveFlag, pythonPath, mainScriptPath,
                                  settings.port, settings.verbose, std::move (callback));
}

void PythonManager::runLauncher (AliveFlag alive, juce::String pythonPath, juce::String mainScriptPath, int port,
                                 bool verbose, LaunchCallback callback)
{
    if (! alive->load())
        return;

    const bool result = launchServer (pythonPath, mainScriptPath, port, verbose);

    // A launch superseded by a newer one leaves the answer to that one.
    if (callback == nullptr || cancelLaunch.load())
        return;

    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
    {
        if (alive->load())
            callback (result);

        return;
    }

    juce::MessageManager::callAsync ([alive, callback, result]
                                     {
                                         if (alive->load())
                                             callback (result);
                                     });
}

bool PythonManager::shouldAbandonLaunch() const
{
    return ! aliveFlag->load() || cancelLaunch.load();
}

void PythonManager::writeLog (const juce::String& text, bool replace) const
{
    const auto file = getServerLogFile();

    if (replace)
        file.replaceWithText (text);
    else
        file.appendText (text);
}

bool PythonManager::isRunning() const
{
    const juce::ScopedLock sl (lock);
    return process != nullptr && process->isRunning();
}

int PythonManager::getServerPid() const
{
    const juce::ScopedLock sl (lock);
    return process != nullptr ? (int) process->getPid() : 0;
}

void PythonManager::stop()
{
    std::unique_ptr<PosixProcess> ending;

    {
        // The waits below run without the lock, so isRunning never stalls the message thread.
        const juce::ScopedLock sl (lock);
        ending = std::move (process);

        if (ending != nullptr)
            serverPort = 0;
    }

    if (ending != nullptr)
        ending->terminateGroup (settings.termWaitMs, settings.killWaitMs);
}

juce::String PythonManager::takeServerEnd()
{
    std::unique_ptr<PosixProcess> ended;

    {
        const juce::ScopedLock sl (lock);

        if (process == nullptr || process->isRunning())
            return {};

        ended = std::move (process);
        serverPort = 0;
    }

    const auto how = ended->describeExit();
    writeLog ("Server (pid " + juce::String ((int) ended->getPid()) + ") ended: " + (how.isNotEmpty() ? how : "unknown")
                  + "\n",
              false);
    return how.isNotEmpty() ? how : juce::String ("ended");
}

bool PythonManager::launchServer (const juce::String& pythonPath, const juce::String& mainScriptPath, int port,
                                  bool verbose)
{
    if (isPortInUse (port))
    {
        // Prompts, project data and provider keys go to this server, so only one of our own user's is adopted.
        if (SocketOwner::udpPortOwnership (port) == SocketOwner::Ownership::sameUser)
        {
            writeLog ("Reusing existing backend server on port " + juce::String (port) + "\n", true);
            writeLog (describePortHolders (port), false);
            const juce::ScopedLock sl (lock);
            serverPort = port;
            launchProblem = {};
            return true;
        }

        const auto problem = "Port " + juce::String (port) + " is held by another user's program - backend not used";
        writeLog (problem + "\n", true);
        const juce::ScopedLock sl (lock);
        launchProblem = problem;
        return false;
    }

    {
        const juce::ScopedLock sl (lock);
        launchProblem = {};
    }

    stop();
    writeLog ("PythonManager starting...\n", true);

    const auto& exeFolder = settings.executableFolder;
    const auto backendRoot = findBackendRoot (exeFolder);
    const auto projectRoot = backendRoot != juce::File() ? backendRoot : fourLevelsUp (exeFolder);
    writeLog ("Project root: " + projectRoot.getFullPathName() + "\n", false);

    for (const auto& folder : { projectRoot, projectRoot.getChildFile ("harmoback") })
    {
        if (folder.exists() && ! isSafelyOwned (folder))
        {
            writeLog ("ERROR: backend folder not owned by user: " + folder.getFullPathName() + "\n", false);
            return false;
        }
    }

    const auto interpreter = pythonPath.isNotEmpty()
                                 ? pythonPath
                                 : findPythonUnless (exeFolder, [this] { return shouldAbandonLaunch(); });

    if (interpreter.isEmpty())
    {
        writeLog ("ERROR: Python not found\n", false);
        return false;
    }

    writeLog ("Found Python: " + interpreter + "\n", false);

    const auto scriptPath = mainScriptPath.isNotEmpty() ? mainScriptPath : findMainScript (exeFolder);
    const auto mainScript = juce::File::isAbsolutePath (scriptPath)
                                ? juce::File (scriptPath)
                                : juce::File::getCurrentWorkingDirectory().getChildFile (scriptPath);

    if (scriptPath.isEmpty() || ! mainScript.existsAsFile())
        writeLog ("Note: main.py not found (ok when using -m harmoback.server)\n", false);
    else
        writeLog ("Found main.py: " + mainScript.getFullPathName() + "\n", false);

    if (shouldAbandonLaunch())
        return false;

    juce::StringArray arguments { "-X", "utf8", "-m", "harmoback.server", "--gateway", "--port", juce::String (port) };

    if (verbose)
        arguments.add ("--verbose");

    writeLog ("Launching with posix_spawn...\n", false);
    writeLog ("Python: " + interpreter + "\n", false);
    writeLog ("Arguments: " + arguments.joinIntoString (" ") + "\n", false);

    const auto backendLog = getBackendLogFile();
    backendLog.deleteFile();

    int errorNumber = 0;
    // The server ends with the application even when it is killed and cannot stop it.
    auto started = PosixProcess::start ({ interpreter, arguments, projectRoot, backendLog, SIGTERM }, errorNumber);

    if (started == nullptr)
    {
        writeLog ("ERROR: posix_spawn failed. errno=" + juce::String (errorNumber) + " ("
                      + juce::String (std::strerror (errorNumber)) + ")\n",
                  false);
        return false;
    }

    const auto pid = started->getPid();

    {
        const juce::ScopedLock sl (lock);
        process = std::move (started);
        serverPort = port;
    }

    writeLog ("posix_spawn succeeded (pid: " + juce::String ((int) pid) + ")\n", false);
    return true;
}

juce::String PythonManager::findPython (const juce::File& executableFolder)
{
    return findPythonUnless (executableFolder, [] { return false; });
}

juce::String PythonManager::findMainScript (const juce::File& executableFolder)
{
    const auto parent = executableFolder.getParentDirectory();
    const auto grandParent = parent.getParentDirectory();
    const auto third = grandParent.getParentDirectory();
    const auto fourth = third.getParentDirectory();

    for (const auto& folder : { fourth, executableFolder, parent, grandParent, third, fourth })
    {
        const auto script = folder.getChildFile ("main.py");

        if (existsAsFile (script))
            return script.getFullPathName();
    }

    return {};
}

juce::File PythonManager::findBackendRoot (const juce::File& executableFolder)
{
    for (const auto& folder : { executableFolder, fourLevelsUp (executableFolder) })
        if (folder.getFullPathName().isNotEmpty() && folder.getChildFile ("harmoback").isDirectory())
            return folder;

    return {};
}

bool PythonManager::isPortInUse (int port)
{
    if (port < 1 || port > 65535)
        return false;

    // A child forked meanwhile (a settings probe at start) would keep the first socket bound while
    // the second binds, and the free port would pass for an unseen backend's.
    const util::ForkFence noCopies;

    {
        juce::DatagramSocket loopback;
        util::setCloseOnExec (loopback.getRawSocketHandle());
        loopback.setEnablePortReuse (false);

        if (! loopback.bindToPort (port, "127.0.0.1"))
            return true;
    }

    juce::DatagramSocket anyAddress;
    util::setCloseOnExec (anyAddress.getRawSocketHandle());
    anyAddress.setEnablePortReuse (false);
    return ! anyAddress.bindToPort (port);
}
