// Feeds each named file to the readers its name's prefix selects, one process per call, so a crash,
// a hang or a runaway allocation fails with the file and the reader named.
#include "ReaderInputs.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace
{
constexpr int defaultTimeLimitSeconds = 30;
constexpr long defaultMemoryLimitMb = 1024;

// Returns the variable's value if it is a positive number, else the fallback: "5" gives 5, while
// an unset variable, "abc", "0" and "-1" all give the fallback, as atol returns 0 for text that is
// no number.
long limitFromEnvironment (const char* name, long fallback)
{
    const char* text = std::getenv (name);
    const long value = text != nullptr ? std::atol (text) : 0;
    return value > 0 ? value : fallback;
}

/** Ends the process when one reader call outlasts its time: a reader that loops for ever must
    fail the check, not stall the run. */
class Watchdog
{
public:
    explicit Watchdog (long seconds) : limit (seconds), thread ([this] { watch(); }) {}

    ~Watchdog()
    {
        {
            // The flag is set under the lock so the thread cannot check it, miss the change and
            // then sleep through the notify. The lock is released before join(), as watch() needs
            // it to leave its loop.
            std::lock_guard<std::mutex> lock (mutex);
            stopping = true;
        }
        wake.notify_all();
        thread.join();
    }

    // Starts the time for one reader call. The notify wakes a thread that sleeps without a
    // deadline, or one still waiting on an earlier one.
    void arm (const std::string& what)
    {
        std::lock_guard<std::mutex> lock (mutex);
        current = what;
        deadline = std::chrono::steady_clock::now() + std::chrono::seconds (limit);
        armed = true;
        wake.notify_all();
    }

    // Needs no notify: a thread that wakes at the old deadline finds armed false and goes back to
    // sleep.
    void disarm()
    {
        std::lock_guard<std::mutex> lock (mutex);
        armed = false;
    }

private:
    void watch()
    {
        std::unique_lock<std::mutex> lock (mutex);

        while (! stopping)
        {
            if (! armed)
            {
                wake.wait (lock);
                continue;
            }

            // A timeout alone proves nothing, because the call may have ended and another begun
            // while the thread was waking. With a limit of 30 s, a call armed at 0 s and the next
            // at 29 s, a wake at 30 s finds the deadline at 59 s and waits again.
            if (wake.wait_until (lock, deadline) == std::cv_status::timeout && armed && ! stopping
                && std::chrono::steady_clock::now() >= deadline)
            {
                std::fprintf (stderr, "FAIL %s: no return within %ld s (hang)\n", current.c_str(), limit);
                // _exit flushes no stdio buffers and runs no destructors or exit handlers, which
                // could block on the reader that hangs.
                std::fflush (stderr);
                ::_exit (3);
            }
        }
    }

    const long limit;
    std::mutex mutex;
    std::condition_variable wake;
    std::string current;
    std::chrono::steady_clock::time_point deadline;
    bool armed = false;
    bool stopping = false;
    // Declared last so that the mutex, the condition and the flags exist before watch() starts to
    // use them.
    std::thread thread;
};

// Linux gives ru_maxrss in KiB, so 1048576 becomes 1024 MB. It is the peak of the whole process
// and never falls, so it covers every reader run so far.
long peakResidentMb()
{
    rusage usage {};
    ::getrusage (RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}
} // namespace

// Exits with 0 when all readers pass, 1 after any failure and 2 without arguments; the watchdog
// ends the process with 3.
int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: %s FILE...\n", argv[0]);
        return 2;
    }

    const long timeLimit = limitFromEnvironment ("ORVANE_READER_TIME_LIMIT", defaultTimeLimitSeconds);
    const long memoryLimitMb = limitFromEnvironment ("ORVANE_READER_MEMORY_LIMIT_MB", defaultMemoryLimitMb);

    readerinputs::initialise();
    int failures = 0;

    {
        // The inner block ends the watchdog's thread before shutdown() takes the framework down.
        Watchdog watchdog (timeLimit);

        for (int i = 1; i < argc; ++i)
        {
            const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (argv[i]));
            const auto readers = readerinputs::readersForFileName (file.getFileName());
            juce::MemoryBlock bytes;

            if (readers.empty() || ! file.loadFileAsData (bytes))
            {
                std::fprintf (stderr, "FAIL %s: %s\n", argv[i],
                              readers.empty() ? "no reader for this file name's prefix" : "cannot read the file");
                ++failures;
                continue;
            }

            for (auto reader : readers)
            {
                const std::string what = std::string (readerinputs::nameOf (reader)) + " reader on " + argv[i];
                std::printf ("reading: %s\n", what.c_str());
                // Flushed before the reader runs, so that after a crash the last line of output
                // still names the reader and the file.
                std::fflush (stdout);

                watchdog.arm (what);
                const auto outcome = readerinputs::feed (reader, bytes.getData(), bytes.getSize());
                watchdog.disarm();

                // A reader that touches far more memory than the file could need fails even if it returns.
                if (outcome.fault)
                {
                    std::fprintf (stderr, "FAIL %s: %s\n", what.c_str(), outcome.text.toRawUTF8());
                    ++failures;
                }
                else if (const long peak = peakResidentMb(); peak > memoryLimitMb)
                {
                    std::fprintf (stderr, "FAIL %s: peak memory %ld MB (limit %ld MB)\n", what.c_str(), peak,
                                  memoryLimitMb);
                    ++failures;
                }
                else
                {
                    std::printf ("ok: %s (%s)\n", what.c_str(), outcome.text.toRawUTF8());
                }
            }
        }
    }

    readerinputs::shutdown();
    return failures == 0 ? 0 : 1;
}
