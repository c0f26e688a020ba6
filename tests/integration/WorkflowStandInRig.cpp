/*
 * Connects the application's generation workflow to a real bridge and backend process. The start
 * order is backend, optional test hook, bridge, listeners, workflow, and then the connection; the
 * destructor detaches the workflow before the bridge goes. Polling helpers run due timers and read
 * poll times from the backend's log.
 */
#include "WorkflowStandInRig.h"

#include "ui/PostedMessages.h"

namespace testsupport
{
WorkflowStandInRig::WorkflowStandInRig (juce::StringArray hooks, OSCBridge::Timings timingsToUse)
    : receiveSocket (boundUdpSocket()), receivePort (receiveSocket->getBoundPort()), timings (timingsToUse), backend (receivePort, std::move (hooks))
{
    // A reconnect after Cancel reopens the same bridge, as the main component's reconnect does.
    app.host.onReconnect = [this]
    {
        if (bridge != nullptr)
            bridge->connect();
    };
}

WorkflowStandInRig::~WorkflowStandInRig()
{
    // The workflow holds a plain pointer to the bridge, so it has to let go before the bridge is
    // destroyed.
    app.workflow.setBridge (nullptr);
    bridge.reset();
}

bool WorkflowStandInRig::start (const std::function<void()>& beforeConnect)
{
    if (! backend.start())
        return false;

    if (beforeConnect)
        beforeConnect();

    bridge = std::make_unique<OSCBridge> (receivePort, backend.getOscPort(), "127.0.0.1");
    bridge->adoptReceiveSocket (receiveSocket);
    bridge->setTimings (timings);
    bridge->addListener (&app.forwarder);
    bridge->addListener (&recorder);
    app.workflow.setBridge (bridge.get());
    app.workflow.setTaskPollEndpoint (backend.getEndpoint());

    return bridge->connect()
           && runUntil ([this] { return bridge->getConnectionState() == OSCBridge::Connected; });
}

bool WorkflowStandInRig::pollsDueWithin (int ms)
{
    // Firing the timers only starts a poll; the second wait lets its reply come in.
    return runTimersDueWithin (ms) && runUntil ([this] { return ! app.workflow.isTaskPollInFlight(); });
}

std::vector<double> WorkflowStandInRig::statusPollTimes (const juce::String& taskId) const
{
    std::vector<double> times;
    // The log is matched on the first eight characters of the id: "abcdef0123" looks for
    // "get_status abcdef01 at ", and the number after it is the time.
    const auto marker = "get_status " + taskId.substring (0, 8) + " at ";

    for (const auto& line : juce::StringArray::fromLines (backend.getLog()))
        if (const int at = line.indexOf (marker); at >= 0)
            times.push_back (line.substring (at + marker.length()).getDoubleValue());

    return times;
}
} // namespace testsupport
