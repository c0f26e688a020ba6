#pragma once

#include "support/TestSupport.h"

#include <juce_core/juce_core.h>

#include <memory>

class PosixProcess;

namespace testsupport
{
/** A TCP port on the loopback interface that nothing holds right now (found by binding port 0). */
int freeTcpPort();
/** As freeUdpPortKeptFree, for a listening TCP port. */
int freeTcpPortKeptFree();

/** The repository's stand-in backend as a child process on free loopback ports, with a home of
    its own. The destructor ends it, so a failing test leaves nothing running. */
class HarmobackProcess
{
public:
    /** replyPort is where the application listens; hooks are extra command-line flags. */
    explicit HarmobackProcess (int replyPort, juce::StringArray hooks = {});
    ~HarmobackProcess();

    /** Starts the service on free ports outside the system's ephemeral range and waits until it listens. */
    bool start();
    /** Starts it again on the ports it had. */
    bool restart();
    /** Ends it with SIGKILL, as a crash would, and reaps it; its ports stay held until a restart. */
    void kill();
    /** Once it has ended on its own, takes its ports so that nothing beside takes them before a
        restart, which lets them go just before the service binds them again. */
    void holdPortsUntilRestart();
    bool isRunning() const;

    int getOscPort() const noexcept { return oscPort; }
    int getHttpPort() const noexcept { return httpPort; }
    /** The port its update feed ("--update-feed", on "--update-port 0") took, as its log names it; 0
        when it serves none. */
    int getUpdateFeedPort() const;
    juce::String getEndpoint (const juce::String& path = "/") const;
    const juce::File& getHome() const noexcept { return home; }
    /** The output of the current run, for failure messages. */
    juce::String getLog() const;

    /** The folder that holds harmoback/ and main.py. */
    static juce::File repositoryRoot();
    /** Copies the package into a new folder "harmoback" inside the given one. */
    static bool copyPackageInto (const juce::File& folder);

private:
    bool launch();

    int replyPort;
    juce::StringArray hooks;
    int oscPort = 0;
    int httpPort = 0;
    int runs = 0;
    TempFolder temp;
    juce::File home;
    juce::File logFile;
    std::unique_ptr<PosixProcess> process;
    std::unique_ptr<juce::DatagramSocket> heldOscPort;
    std::unique_ptr<juce::StreamingSocket> heldHttpPort;

    JUCE_DECLARE_NON_COPYABLE (HarmobackProcess)
};
} // namespace testsupport
