#include "ui/pianoroll/PaintWorkers.h"

#include <juce_core/juce_core.h>

PaintWorkers::PaintWorkers()
{
    // Leaves cores to the audio thread and the rest of the application.
    const int workers = juce::jlimit (0, 5, juce::SystemStats::getNumCpus() - 2);

    for (int i = 0; i < workers; ++i)
        threads.emplace_back ([this] { work(); });
}

PaintWorkers::~PaintWorkers()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        quitting = true;
    }

    wake.notify_all();

    for (auto& t : threads)
        t.join();
}

void PaintWorkers::runErased (int jobs, void (*function) (void*, int), void* jobContext, void (*first) (void*),
                              void* firstContext)
{
    std::unique_lock<std::mutex> held (lock);
    call = function;
    context = jobContext;
    next = 0;
    count = jobs;
    unfinished = jobs;
    ++generation;
    held.unlock();
    wake.notify_all();

    if (first != nullptr)
        first (firstContext);

    held.lock();
    drain (held);
    finished.wait (held, [this] { return unfinished == 0; });
    call = nullptr;
    context = nullptr;
}

void PaintWorkers::drain (std::unique_lock<std::mutex>& held)
{
    while (next < count)
    {
        const int i = next++;
        const auto function = call;
        const auto jobContext = context;
        held.unlock();
        function (jobContext, i);
        held.lock();

        if (--unfinished == 0)
            finished.notify_one();
    }
}

void PaintWorkers::work()
{
    std::unique_lock<std::mutex> held (lock);
    unsigned seen = generation;

    for (;;)
    {
        wake.wait (held, [&] { return quitting || generation != seen; });

        if (quitting)
            return;

        seen = generation;
        drain (held);
    }
}
