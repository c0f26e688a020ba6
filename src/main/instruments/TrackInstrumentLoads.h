#pragma once

#include "util/TaskThreads.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <vector>

/**
    Background instrument loads, one per track at a time. A request for a track whose load still
    runs waits, replacing any request that waited before it; when the running load ends its
    completion is dropped in favour of the waiting request, which then starts. So the last choice
    is what the track ends with. A request that was replaced hears so once the track's last load
    has ended and its completion has run, so that what it showed meanwhile can be taken back. Jobs run on threads of their own; completions run on the message
    thread, and never after this object is gone. The destructor waits for running jobs, since they
    use the engine, which outlives the window. Message thread, except the jobs.
*/
class TrackInstrumentLoads
{
public:
    /** Runs on a worker; gives whether the load worked. */
    using Job = std::function<bool()>;
    /** Runs on the message thread with the job's outcome. */
    using Done = std::function<void (bool ok)>;
    /** Runs on the message thread for a request whose completion was dropped for a newer one. */
    using Replaced = std::function<void()>;

    TrackInstrumentLoads() = default;
    ~TrackInstrumentLoads();

    void start (int trackIndex, Job job, Done done, Replaced replaced = {});
    bool isBusy (int trackIndex) const;
    /** Turns true when this object goes: a job passes it to its loader, so quitting never waits out a long
        load. It outlives this object for as long as a job holds it. */
    std::shared_ptr<const std::atomic<bool>> getCancelFlag() const { return { shared, &shared->cancelled }; }
    /** No load runs, waits or has a completion still to run. */
    bool isIdle() const;
    int getRunningCount() const noexcept { return shared->running.load(); }

private:
    struct Request
    {
        Job job;
        Done done;
        Replaced replaced;
    };

    struct Shared
    {
        std::atomic<bool> alive { true };
        std::atomic<bool> cancelled { false };
        std::atomic<int> running { 0 };
        juce::WaitableEvent idle { true };
    };

    void launch (int trackIndex, Request request);
    void finished (int trackIndex, bool ok, const Done& done, const Replaced& replaced);

    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    std::map<int, bool> busy;
    std::map<int, Request> waiting;
    std::map<int, std::vector<Replaced>> replacedSinceIdle;
    // Last: its destructor joins the job threads once the destructor's wait has let them end.
    util::TaskThreads workers;

    JUCE_DECLARE_WEAK_REFERENCEABLE (TrackInstrumentLoads)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackInstrumentLoads)
};
