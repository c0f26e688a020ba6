/*
 * Runs each track's job on a worker and posts the outcome to the message thread, where finished
 * either launches the request that waited or runs the completion. The maps have no lock because
 * only the message thread touches them; workers use the shared block, which they co-own. A track
 * therefore stays busy until its posted completion has run, not merely until its job has returned.
 */
#include "main/instruments/TrackInstrumentLoads.h"

TrackInstrumentLoads::~TrackInstrumentLoads()
{
    // Cleared before the wait, so a job that has not begun is skipped and one that ends from now
    // on posts no completion.
    shared->alive.store (false);
    shared->cancelled.store (true);

    // The 50 ms limit makes the loop read the count again, so a missed signal costs a short delay
    // and not a hang.
    while (shared->running.load() > 0)
        shared->idle.wait (50);
}

bool TrackInstrumentLoads::isBusy (int trackIndex) const
{
    const auto found = busy.find (trackIndex);
    return found != busy.end() && found->second;
}

bool TrackInstrumentLoads::isIdle() const
{
    if (! waiting.empty())
        return false;

    for (const auto& entry : busy)
        if (entry.second)
            return false;

    return true;
}

void TrackInstrumentLoads::start (int trackIndex, Job job, Done done, Replaced replaced)
{
    if (isBusy (trackIndex))
    {
        // With A running and B waiting, a new C takes B's place and B's callback is kept here;
        // once C has completed, B and then A are told.
        if (auto older = waiting.find (trackIndex); older != waiting.end() && older->second.replaced != nullptr)
            replacedSinceIdle[trackIndex].push_back (std::move (older->second.replaced));

        waiting[trackIndex] = { std::move (job), std::move (done), std::move (replaced) };
        return;
    }

    launch (trackIndex, { std::move (job), std::move (done), std::move (replaced) });
}

void TrackInstrumentLoads::launch (int trackIndex, Request request)
{
    busy[trackIndex] = true;
    // Counted before the thread starts, so the worker's own decrement cannot come first.
    shared->running.fetch_add (1);
    shared->idle.reset();

    juce::WeakReference<TrackInstrumentLoads> weak (this);
    auto state = shared;

    // Copied before the request moves into the worker's lambda, since the failure path below still
    // needs them.
    auto done = request.done;
    auto replaced = request.replaced;
    const bool started = workers.start ([state, weak, trackIndex, request = std::move (request)]
                          {
                              const bool ok = state->alive.load() && request.job != nullptr && request.job();

                              if (state->alive.load())
                              {
                                  juce::MessageManager::callAsync (
                                      [weak, trackIndex, ok, done = request.done, replaced = request.replaced]
                                      {
                                          if (auto* self = weak.get())
                                              self->finished (trackIndex, ok, done, replaced);
                                      });
                              }

                              // fetch_sub gives the count before it, so 1 means this was the last
                              // job.
                              if (state->running.fetch_sub (1) == 1)
                                  state->idle.signal();
                          });

    if (started)
        return;

    // No thread: the load fails as a job that could not load would.
    if (shared->running.fetch_sub (1) == 1)
        shared->idle.signal();

    // Posted and not called, so the completion does not run inside start.
    juce::MessageManager::callAsync ([weak, trackIndex, done, replaced]
                                     {
                                         if (auto* self = weak.get())
                                             self->finished (trackIndex, false, done, replaced);
                                     });
}

void TrackInstrumentLoads::finished (int trackIndex, bool ok, const Done& done, const Replaced& replaced)
{
    busy[trackIndex] = false;

    if (auto next = waiting.find (trackIndex); next != waiting.end())
    {
        if (replaced != nullptr)
            replacedSinceIdle[trackIndex].push_back (replaced);

        auto request = std::move (next->second);
        waiting.erase (next);
        launch (trackIndex, std::move (request));
        return;
    }

    // After the completion: what the replaced loads showed is taken back only where it still shows.
    auto replacedLoads = std::move (replacedSinceIdle[trackIndex]);
    // The list is out of the map before any callback runs, since done may start a new load for
    // this track.
    replacedSinceIdle.erase (trackIndex);
    const juce::WeakReference<TrackInstrumentLoads> weak (this);

    if (done != nullptr)
        done (ok);

    // A callback may delete this object, so the weak reference is asked before each one.
    for (const auto& tell : replacedLoads)
        if (weak.get() != nullptr)
            tell();
}
