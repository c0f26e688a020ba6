#include "support/HarmobackProcess.h"

#include "backend/PosixProcess.h"
#include "support/FakeOscPeer.h"

#include <csignal>
#include <unistd.h>

namespace testsupport
{
namespace
{
constexpr int startTimeoutMs = 15000;
const char* const readyLine = "listening on udp";
} // namespace

int freeTcpPortKeptFree()
{
    return freePortKeptFree ([] (int port)
                             {
                                 juce::StreamingSocket probe;
                                 return probe.createListener (port, "127.0.0.1");
                             },
                             freeTcpPort);
}

int freeTcpPort()
{
    juce::StreamingSocket probe;
    probe.createListener (0, "127.0.0.1");
    return probe.getBoundPort();
}

HarmobackProcess::HarmobackProcess (int replyPortToUse, juce::StringArray hooksToUse)
    : replyPort (replyPortToUse), hooks (std::move (hooksToUse)), home (temp.getChildFile ("home"))
{
    home.createDirectory();
}

HarmobackProcess::~HarmobackProcess()
{
    if (process != nullptr)
        process->terminateGroup (2000, 2000);
}

juce::File HarmobackProcess::repositoryRoot()
{
    return juce::File (ORVANE_TEST_SOURCE_DIR).getParentDirectory();
}

bool HarmobackProcess::copyPackageInto (const juce::File& folder)
{
    const auto target = folder.getChildFile ("harmoback");

    if (! repositoryRoot().getChildFile ("harmoback").copyDirectoryTo (target))
        return false;

    // Compiled modules of the source tree are not part of the package.
    for (const auto& cache : target.findChildFiles (juce::File::findDirectories, true, "__pycache__"))
        cache.deleteRecursively();

    return true;
}

juce::String HarmobackProcess::getEndpoint (const juce::String& path) const
{
    return "http://127.0.0.1:" + juce::String (httpPort) + path;
}

int HarmobackProcess::getUpdateFeedPort() const
{
    const auto log = getLog();
    return log.contains ("update feed on http://127.0.0.1:")
               ? log.fromFirstOccurrenceOf ("update feed on http://127.0.0.1:", false, false).getIntValue()
               : 0;
}

juce::String HarmobackProcess::getLog() const
{
    return logFile.loadFileAsString();
}

bool HarmobackProcess::isRunning() const
{
    return process != nullptr && process->isRunning();
}

bool HarmobackProcess::start()
{
    // Ports below the range the system hands out for port 0 and for outgoing connections, claimed
    // among the tests: between a stop and a restart no program beside can be given them. A port
    // probed free may still be taken by something else before the service binds it; then others.
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        oscPort = freeUdpPortKeptFree();
        httpPort = freeTcpPortKeptFree();

        if (launch())
            return true;

        if (! getLog().contains ("already in use"))
            break;
    }

    heldOscPort.reset();
    heldHttpPort.reset();
    oscPort = 0;
    httpPort = 0;
    return false;
}

bool HarmobackProcess::restart()
{
    return launch();
}

void HarmobackProcess::kill()
{
    if (process == nullptr)
        return;

    // Only a child not yet reaped is signalled: a reaped pid may already belong to another program.
    if (process->isRunning())
        ::kill (-process->getPid(), SIGKILL);

    process->waitForExit (5000);
    process.reset();
    holdPortsUntilRestart();
}

void HarmobackProcess::holdPortsUntilRestart()
{
    if (isRunning() || oscPort <= 0 || httpPort <= 0)
        return;

    heldOscPort = std::make_unique<juce::DatagramSocket> (false);
    heldOscPort->setEnablePortReuse (false);

    if (! heldOscPort->bindToPort (oscPort, "127.0.0.1"))
        heldOscPort.reset();

    heldHttpPort = std::make_unique<juce::StreamingSocket>();

    if (! heldHttpPort->createListener (httpPort, "127.0.0.1"))
        heldHttpPort.reset();
}

bool HarmobackProcess::launch()
{
    kill();

    logFile = temp.getChildFile ("harmoback-" + juce::String (++runs) + ".log");

    // The module runs as "-m harmoback.server" would run it, but first asks the kernel to end it
    // with this process, so that a crashed test run leaves no service behind.
    const auto bootstrap = juce::String ("import ctypes, os, runpy, signal, sys\n"
                                         "ctypes.CDLL(None).prctl(1, signal.SIGKILL)\n"
                                         "if os.getppid() != ")
                           + juce::String ((int) ::getpid())
                           + ":\n    sys.exit(1)\n"
                             "runpy.run_module('harmoback.server', run_name='__main__', alter_sys=True)\n";

    const juce::StringArray arguments { "-B", "-X", "utf8", "-c", bootstrap, "--gateway",
                                        "--port", juce::String (oscPort),
                                        "--reply-port", juce::String (replyPort),
                                        "--http-port", juce::String (httpPort),
                                        "--web-port", "0",
                                        "--home", home.getFullPathName(), "--verbose" };
    auto allArguments = arguments;
    allArguments.addArray (hooks);

    // The ports are let go the moment before the service binds them again.
    heldOscPort.reset();
    heldHttpPort.reset();

    int errorNumber = 0;
    // A test run that crashes takes its stand-ins along instead of leaving their ports taken.
    process = PosixProcess::start ({ "python3", allArguments, repositoryRoot(), logFile, SIGTERM }, errorNumber);

    if (process == nullptr)
        return false;

    runUntil ([this] { return ! process->isRunning() || getLog().contains (readyLine); }, startTimeoutMs);

    if (process->isRunning() && getLog().contains (readyLine))
        return true;

    kill();
    return false;
}
} // namespace testsupport
