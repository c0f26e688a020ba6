#pragma once

#include "backend/PosixProcess.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace bench
{
/** A UDP port nothing holds now; port reuse is off so that a port another socket holds is not handed out. */
inline int freeUdpPort()
{
    juce::DatagramSocket probe (false);
    probe.setEnablePortReuse (false);
    probe.bindToPort (0, "127.0.0.1");
    return probe.getBoundPort();
}

inline int freeTcpPort()
{
    juce::StreamingSocket probe;
    probe.createListener (0, "127.0.0.1");
    return probe.getBoundPort();
}

/** The stand-in service on free ports with a home of its own (a temporary file name starting with
    homeName), ended with the object. extraArguments go to the server as they are. */
struct StandInService
{
    StandInService (int replyPort, const juce::String& homeName, const juce::StringArray& extraArguments = {})
        : home (juce::File::createTempFile (homeName)), oscPort (freeUdpPort()), httpPort (freeTcpPort())
    {
        juce::StringArray arguments { "-B", "-X", "utf8", "-m", "harmoback.server", "--gateway",
                                      "--port", juce::String (oscPort), "--reply-port", juce::String (replyPort),
                                      "--http-port", juce::String (httpPort) };
        arguments.addArray (extraArguments);
        arguments.addArray ({ "--home", home.getFullPathName() });
        int error = 0;
        home.createDirectory();
        process = PosixProcess::start ({ "python3", arguments, juce::File (ORVANE_SOURCE_ROOT), home.getChildFile ("log.txt") },
                                       error);
    }

    ~StandInService()
    {
        if (process != nullptr)
            process->terminateGroup (1000, 1000);

        home.deleteRecursively();
    }

    juce::File home;
    int oscPort, httpPort;
    std::unique_ptr<PosixProcess> process;
};
} // namespace bench
