#include "util/ChildSpawn.h"

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace util
{
namespace
{
// Everything below runs between fork and exec too, so it makes system calls only: no allocation,
// no lock, no stdio.
void markAboveStandardStreams()
{
    if (::close_range (3, ~0U, CLOSE_RANGE_CLOEXEC) == 0)
        return;

    // Kernels before 5.11: walk /proc/self/fd with the raw directory call.
    const int folder = ::open ("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (folder >= 0)
    {
        alignas (8) char buffer[4096];

        for (long count; (count = ::syscall (SYS_getdents64, folder, buffer, sizeof (buffer))) > 0;)
        {
            for (long offset = 0; offset < count;)
            {
                const auto* nameStart = buffer + offset + 19; // d_ino, d_off, d_reclen, d_type
                const auto recordLength = *reinterpret_cast<const unsigned short*> (buffer + offset + 16);
                int fd = 0;
                bool digits = *nameStart != 0;

                for (const char* c = nameStart; *c != 0; ++c)
                {
                    digits = digits && *c >= '0' && *c <= '9';
                    fd = fd * 10 + (*c - '0');
                }

                if (digits && fd > 2 && fd != folder)
                    ::fcntl (fd, F_SETFD, FD_CLOEXEC);

                offset += recordLength;
            }
        }

        ::close (folder);
        return;
    }

    rlimit limit {};
    const auto highest = ::getrlimit (RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                             ? (int) std::min<rlim_t> (limit.rlim_cur, 65536)
                             : 4096;

    for (int fd = 3; fd < highest; ++fd)
        ::fcntl (fd, F_SETFD, FD_CLOEXEC);
}

std::mutex& forkFenceLock()
{
    static auto* lock = new std::mutex(); // never destroyed: a fork may come during the exit
    return *lock;
}

void beforeFork()
{
    forkFenceLock().lock();
    markAboveStandardStreams();
}

// Both sides hold the lock the forking thread took: in the child that thread is the only one.
void afterFork() { forkFenceLock().unlock(); }

void installForkHandlers()
{
    static const bool installed = [] { return ::pthread_atfork (&beforeFork, &afterFork, &afterFork) == 0; }();
    juce::ignoreUnused (installed);
}

/** What the child needs, laid out before the fork so the child only reads it. */
struct Prepared
{
    std::vector<std::string> texts;
    std::vector<char*> argv;
    std::vector<std::string> candidates; // the program's possible paths, in PATH order
    std::string folder;
    int streams[3] { -1, -1, -1 };
    bool ownSession = false;
    int parentDeathSignal = 0;
};

void writeError (int pipeEnd, int error)
{
    const auto* bytes = reinterpret_cast<const char*> (&error);
    size_t done = 0;

    while (done < sizeof (error))
    {
        const auto n = ::write (pipeEnd, bytes + done, sizeof (error) - done);

        if (n < 0 && errno == EINTR)
            continue;

        if (n <= 0)
            return;

        done += (size_t) n;
    }
}

[[noreturn]] void failChild (int errorPipe, int error)
{
    writeError (errorPipe, error);
    ::_exit (127);
}

[[noreturn]] void runChild (const Prepared& p, int errorPipe, pid_t parent, int deathSignal)
{
    const auto fail = [errorPipe] (int error) { failChild (errorPipe, error); };

    if (deathSignal != 0)
    {
        if (::prctl (PR_SET_PDEATHSIG, deathSignal) != 0)
            fail (errno);

        // The application may have ended before the signal was armed; then nobody would send it.
        if (::getppid() != parent)
            ::_exit (127);
    }

    if (p.ownSession && ::setsid() < 0)
        fail (errno);

    // The child starts with the signal defaults; the application ignores SIGPIPE, for one.
    for (int s = 1; s < NSIG; ++s)
        if (s != SIGKILL && s != SIGSTOP)
        {
            struct sigaction action {};
            action.sa_handler = SIG_DFL;
            ::sigaction (s, &action, nullptr);
        }

    sigset_t none;
    sigemptyset (&none);
    ::sigprocmask (SIG_SETMASK, &none, nullptr);

    // Each stream is first copied above 2, so that moving one into place never overwrites another.
    int high[3];

    for (int i = 0; i < 3; ++i)
    {
        const int source = p.streams[i] >= 0 ? p.streams[i] : ::open ("/dev/null", i == 0 ? O_RDONLY : O_WRONLY);

        if (source < 0 || (high[i] = ::fcntl (source, F_DUPFD_CLOEXEC, 3)) < 0)
            fail (errno);
    }

    for (int i = 0; i < 3; ++i)
        if (::dup2 (high[i], i) < 0)
            fail (errno);

    // All the rest closes at exec; the error pipe stays usable until then.
    markAboveStandardStreams();

    if (! p.folder.empty() && ::chdir (p.folder.c_str()) != 0)
        fail (errno);

    int error = ENOENT;

    for (const auto& candidate : p.candidates)
    {
        ::execve (candidate.c_str(), p.argv.data(), environ);

        if (errno != ENOENT && errno != ENOTDIR)
            error = errno;

        if (errno != ENOENT && errno != ENOTDIR && errno != EACCES)
            break;
    }

    failChild (errorPipe, error);
}

pid_t forkAndExec (const Prepared& p, int deathSignal, int& errorNumber)
{
    int errorPipe[2];

    if (::pipe2 (errorPipe, O_CLOEXEC) != 0)
    {
        errorNumber = errno;
        return -1;
    }

    const auto parent = ::getpid();
    const auto pid = ::fork();

    if (pid == 0)
    {
        ::close (errorPipe[0]);
        runChild (p, errorPipe[1], parent, deathSignal);
    }

    ::close (errorPipe[1]);

    if (pid < 0)
    {
        errorNumber = errno;
        ::close (errorPipe[0]);
        return -1;
    }

    // Nothing arrives once the program is running: the pipe closes at exec.
    int childError = 0;
    ssize_t got = 0;

    do
        got = ::read (errorPipe[0], &childError, sizeof (childError));
    while (got < 0 && errno == EINTR);

    ::close (errorPipe[0]);

    if (got == (ssize_t) sizeof (childError) || got < 0)
    {
        errorNumber = got < 0 ? errno : childError;
        int status = 0;
        while (::waitpid (pid, &status, 0) < 0 && errno == EINTR) {}
        return -1;
    }

    return pid;
}

/** The parent-death signal follows the thread that forked, not the process, so every child is
    forked on this one thread, which lives as long as the process. */
class Spawner
{
public:
    static Spawner& get()
    {
        static auto* spawner = new Spawner(); // never destroyed: its thread ends with the process
        return *spawner;
    }

    pid_t spawn (const Prepared& prepared, int& errorNumber)
    {
        Job job { &prepared };
        std::unique_lock<std::mutex> hold (lock);

        // Forked on a thread that may end first, a child would get the signal too early; it then
        // goes without one.
        if (! running)
        {
            hold.unlock();
            return forkAndExec (prepared, 0, errorNumber);
        }

        jobs.push_back (&job);
        wake.notify_all();
        wake.wait (hold, [&job] { return job.done; });
        errorNumber = job.error;
        return job.pid;
    }

private:
    struct Job
    {
        const Prepared* prepared;
        pid_t pid = -1;
        int error = 0;
        bool done = false;
    };

    Spawner()
    {
        try
        {
            std::thread (&Spawner::run, this).detach();
            running = true;
        }
        catch (const std::system_error&)
        {
            running = false; // children are then forked on the caller's thread
        }
    }

    void run()
    {
        // Signals meant for the application are taken by its other threads.
        sigset_t all;
        sigfillset (&all);
        ::pthread_sigmask (SIG_BLOCK, &all, nullptr);

        std::unique_lock<std::mutex> hold (lock);

        for (;;)
        {
            wake.wait (hold, [this] { return ! jobs.empty(); });
            auto* job = jobs.front();
            jobs.pop_front();
            hold.unlock();
            int error = 0;
            const auto pid = forkAndExec (*job->prepared, job->prepared->parentDeathSignal, error);
            hold.lock();
            job->pid = pid;
            job->error = error;
            job->done = true;
            wake.notify_all();
        }
    }

    std::mutex lock;
    std::condition_variable wake;
    std::deque<Job*> jobs;
    bool running = false;
};

std::vector<std::string> candidatePaths (const std::string& program)
{
    if (program.find ('/') != std::string::npos)
        return { program };

    const char* path = std::getenv ("PATH");
    const std::string folders = path != nullptr && *path != 0 ? path : "/usr/local/bin:/usr/bin:/bin";
    std::vector<std::string> candidates;
    size_t start = 0;

    for (;;)
    {
        const auto end = folders.find (':', start);
        auto folder = folders.substr (start, end == std::string::npos ? std::string::npos : end - start);
        candidates.push_back ((folder.empty() ? std::string (".") : folder) + "/" + program);

        if (end == std::string::npos)
            break;

        start = end + 1;
    }

    return candidates;
}
} // namespace

void keepDescriptorsFromChildren()
{
    installForkHandlers();
    markAboveStandardStreams();
}

ForkFence::ForkFence()
{
    installForkHandlers();
    forkFenceLock().lock();
}

ForkFence::~ForkFence() { forkFenceLock().unlock(); }

void startSpawnThread()
{
    Spawner::get();
}

bool setCloseOnExec (int descriptor)
{
    const int flags = descriptor >= 0 ? ::fcntl (descriptor, F_GETFD) : -1;
    return flags >= 0 && ::fcntl (descriptor, F_SETFD, flags | FD_CLOEXEC) == 0;
}

pid_t spawnChild (const SpawnRequest& request, int& errorNumber)
{
    errorNumber = 0;

    if (request.arguments.isEmpty() || request.arguments[0].isEmpty())
    {
        errorNumber = ENOENT;
        return -1;
    }

    keepDescriptorsFromChildren();

    Prepared p;

    for (const auto& a : request.arguments)
        p.texts.push_back (a.toStdString());

    for (auto& t : p.texts)
        p.argv.push_back (t.data());

    p.argv.push_back (nullptr);
    p.candidates = candidatePaths (p.texts.front());

    if (request.workingFolder != juce::File())
        p.folder = request.workingFolder.getFullPathName().toStdString();

    p.streams[0] = request.standardInput;
    p.streams[1] = request.standardOutput;
    p.streams[2] = request.standardError;
    p.ownSession = request.ownSession;
    p.parentDeathSignal = request.parentDeathSignal;

    return Spawner::get().spawn (p, errorNumber);
}

juce::Array<int> openDescriptorsOf (pid_t pid)
{
    juce::Array<int> descriptors;
    const auto folder = "/proc/" + std::to_string ((int) pid) + "/fd";

    if (auto* listing = ::opendir (folder.c_str()))
    {
        while (const auto* entry = ::readdir (listing))
        {
            const juce::String name (entry->d_name);

            if (name.isNotEmpty() && name.containsOnly ("0123456789"))
                descriptors.addUsingDefaultSort (name.getIntValue());
        }

        ::closedir (listing);
    }

    return descriptors;
}
} // namespace util
