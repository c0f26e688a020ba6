#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

/** A few threads that paint bands of one frame beside the message thread, which waits for them:
    a whole-song roll of a hundred thousand notes is more than one core fills in a frame. Shared by
    every full-size roll through juce::SharedResourcePointer; one frame at a time. */
class PaintWorkers
{
public:
    PaintWorkers();
    ~PaintWorkers();

    int getNumWorkers() const noexcept { return (int) threads.size(); }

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
