#pragma once

#include "BridgeRecorder.h"
#include "main/generation/GenerationFixtures.h"
#include "support/HarmobackProcess.h"

#include <memory>

namespace testsupport
{
/** Ticks a workflow every 33 ms, as the main component's timer does. */
struct WorkflowTicker : private juce::Timer
{
    explicit WorkflowTicker (GenerationWorkflow& w) : workflow (w) { startTimer (33); }
    ~WorkflowTicker() override { stopTimer(); }
    void timerCallback() override { workflow.timerTick(); }
    GenerationWorkflow& workflow;
};

/** The application objects with the real stand-in backend on free ports: the bridge forwards to
    the workflow and to a recorder, the task poll asks the stand-in, and the timer ticks. Members end
    in reverse order: the bridge first, then the service, then the application objects. */
struct WorkflowStandInRig
{
    explicit WorkflowStandInRig (juce::StringArray hooks = {}, OSCBridge::Timings timings = {});
    ~WorkflowStandInRig();

    /** Starts the service, connects the bridge and waits until the link is up; beforeConnect runs
        once the service listens, for set-up that needs its ports. */
    bool start (const std::function<void()>& beforeConnect = {});

    /** Runs the message loop until the ticks due within `ms` have run and no task poll is in flight:
        a poll due by then has reached the stand-in and its answer has been handled. */
    bool pollsDueWithin (int ms);

    /** The get_status calls the stand-in logged for a task, as its monotonic seconds. */
    std::vector<double> statusPollTimes (const juce::String& taskId) const;

    WorkflowRig app;
    std::shared_ptr<juce::DatagramSocket> receiveSocket; // held from the start; the bridge's from its first connect
    int receivePort;
    OSCBridge::Timings timings;
    HarmobackProcess backend;
    BridgeRecorder recorder;
    std::unique_ptr<OSCBridge> bridge;
    WorkflowTicker ticker { app.workflow };
};
} // namespace testsupport
