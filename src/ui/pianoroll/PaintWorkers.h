#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

/** A few threads that paint bands of one frame beside the message thread, which waits for them:
    a whole-song roll of a hundred thousand notes is more than one core fills in a frame. Shared by
    every full-size roll through juce::SharedResourcePointer; one frame at a time.

    Sharing pays only while cores are free. When shared frames in a row took clearly longer than
    their jobs' own processor time (one thread doing them all), the workers were waiting for cores:
    the next frames run on the calling thread alone until the back-off has passed, then sharing is
    tried again. */
class PaintWorkers
{
public:
    PaintWorkers();
    /** workers < 0 takes as many as the machine leaves free. */
    PaintWorkers (int workers, double backOffMs);
    ~PaintWorkers();

    int getNumWorkers() const noexcept { return (int) threads.size(); }

    /** Whether the next frame is shared with the workers; otherwise run() does every job on the
        calling thread. */
    bool isSharing() const noexcept;

    /** A shared frame lost to one thread: it took clearly longer than its jobs' own processor time
        added up, which one thread alone would have taken. */
    static bool sharingLost (double frameMs, double jobsProcessorMs) noexcept { return frameMs > 1.5 * jobsProcessorMs; }
    /** Shared frames lost one after another before the next ones run alone: one late wake-up is no load. */
    static constexpr int lostFramesToFallBack = 2;

    /** Calls job (i) for every i in 0..count-1, once each, on the workers and the calling thread,
        and returns when all calls have returned. */
    template <typename Job>
    void run (int count, Job& job)
    {
        runErased (count, [] (void* context, int i) { (*static_cast<Job*> (context)) (i); }, &job, nullptr, nullptr);
    }

    /** The same, with besides () called on the calling thread while the workers start on the jobs. */
    template <typename Job, typename Besides>
    void run (int count, Job& job, Besides& besides)
    {
        runErased (count, [] (void* context, int i) { (*static_cast<Job*> (context)) (i); }, &job,
                   [] (void* context) { (*static_cast<Besides*> (context)) (); }, &besides);
    }

private:
    void runErased (int count, void (*call) (void*, int), void* context, void (*first) (void*), void* firstContext);
    void work();
    /** Takes and does the current frame's jobs until none is left; the lock is held on entry and exit. */
    void drain (std::unique_lock<std::mutex>& lock);
    void runAlone (int count, void (*call) (void*, int), void* context, void (*first) (void*), void* firstContext);

    double backOffMs = 500.0;
    double aloneUntilMs = 0.0; // calling thread only
    double jobsProcessorMs = 0.0; // of the current frame, under the lock
    int lostFrames = 0; // calling thread only

    std::mutex lock;
    std::condition_variable wake, finished;
    void (*call) (void*, int) = nullptr;
    void* context = nullptr;
    int next = 0, count = 0, unfinished = 0;
    unsigned generation = 0;
    bool quitting = false;
    std::vector<std::thread> threads;

    PaintWorkers (const PaintWorkers&) = delete;
    PaintWorkers& operator= (const PaintWorkers&) = delete;
};
