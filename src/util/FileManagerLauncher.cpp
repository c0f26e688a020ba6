#include "util/FileManagerLauncher.h"

#include "util/Subprocess.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <mutex>
#include <system_error>
#include <thread>

namespace util
{
namespace
{
juce::CriticalSection runnerLock;
ScopedFileManagerRunner::Runner testRunner;
UnansweredLaunchHandler unansweredHandler; // message thread

/** A launch thread may outlive the message thread: it posts only under this lock while the gate
    stands, and the framework deletes the gate at shutdown before the message queue, so a late report
    never writes to a queue that is being closed. */
std::mutex reportLock;
enum class Reports
{
    unopened,
    open,
    closed
};
Reports reports = Reports::unopened; // under reportLock

struct ReportGate final : juce::DeletedAtShutdown
{
    ~ReportGate() override
    {
        const std::lock_guard<std::mutex> guard (reportLock);
        reports = Reports::closed;
    }
};

void openReports()
{
    const std::lock_guard<std::mutex> guard (reportLock);

    if (reports == Reports::unopened && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
    {
        new ReportGate(); // the framework owns it
        reports = Reports::open;
    }
}

/** Logs the call nobody answered and tells the application's handler on the message thread. */
void reportUnanswered (const juce::String& what, const juce::String& pathOrAddress)
{
    juce::Logger::writeToLog ("No program answered: " + what + " " + pathOrAddress);

    const std::lock_guard<std::mutex> guard (reportLock);

    if (reports != Reports::open || juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return;

    juce::MessageManager::callAsync ([what, pathOrAddress]
                                     {
                                         if (unansweredHandler != nullptr)
                                             unansweredHandler (what, pathOrAddress);
                                     });
}

/** Runs the program to its end; true when it started and exited with 0 within the time. */
bool runToEnd (const juce::StringArray& arguments, int timeoutMs)
{
    {
        const juce::ScopedLock sl (runnerLock);

        if (testRunner != nullptr)
            return testRunner (arguments);
    }

    // The opener may hand over to the program it starts, which must outlive the application.
    Subprocess process;

    if (! process.start ({ arguments, false, 0 }))
        return false;

    if (! process.waitForExit (timeoutMs))
    {
        process.kill();
        return false;
    }

    return process.getExitCode() == 0;
}

bool openWithDesktopNow (const juce::String& path)
{
    return runToEnd ({ "xdg-open", path }, 30000) || runToEnd ({ "gio", "open", path }, 30000);
}

void openFolderNow (const juce::File& folder, const juce::String& shownPath)
{
    if (! openWithDesktopNow (folder.getFullPathName()))
        reportUnanswered ("No file manager answered", shownPath);
}
} // namespace

ScopedFileManagerRunner::ScopedFileManagerRunner (Runner runner)
{
    const juce::ScopedLock sl (runnerLock);
    previous = std::exchange (testRunner, std::move (runner));
}

ScopedFileManagerRunner::~ScopedFileManagerRunner()
{
    const juce::ScopedLock sl (runnerLock);
    testRunner = std::move (previous);
}

juce::String percentEncodePath (const juce::String& path)
{
    juce::String out;
    const auto utf8 = path.toRawUTF8();

    for (size_t i = 0; utf8[i] != 0; ++i)
    {
        const auto c = (unsigned char) utf8[i];
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
                           || c == '.' || c == '_' || c == '~' || c == '/';

        if (plain)
            out << (char) c;
        else
            out << "%" << juce::String::toHexString ((int) c).paddedLeft ('0', 2).toUpperCase();
    }

    return out;
}

namespace
{
// The call touches nothing of the application's and ends on its own time-out, so it runs on a thread
// of its own that nobody joins: quitting never waits for a file manager. A plain std::thread leaves
// no JUCE thread object to delete itself while the lock of its start is still held.
void runDetached (std::function<void()> task)
{
    openReports();

    try
    {
        std::thread (std::move (task)).detach();
    }
    catch (const std::system_error&)
    {
        juce::Logger::writeToLog ("No thread could be started for the file manager");
    }
}
} // namespace

juce::String fileUriFor (const juce::File& file) { return "file://" + percentEncodePath (file.getFullPathName()); }

void revealInFileManager (const juce::File& file)
{
    const auto uri = fileUriFor (file);
    const auto folder = file.getParentDirectory();

    runDetached (
        [uri, folder, file]
        {
            const juce::StringArray call { "gdbus", "call", "--session", "--dest", "org.freedesktop.FileManager1",
                                           "--object-path", "/org/freedesktop/FileManager1", "--method",
                                           "org.freedesktop.FileManager1.ShowItems", "['" + uri + "']", "" };

            if (! runToEnd (call, 3000))
                openFolderNow (folder, file.getFullPathName());
        });
}

void openUrlInBrowser (const juce::String& url)
{
    runDetached (
        [url]
        {
            if (! runToEnd ({ "xdg-open", url }, 30000))
                reportUnanswered ("No web browser answered", url);
        });
}

void openFolderInFileManager (const juce::File& folder)
{
    runDetached ([folder] { openFolderNow (folder, folder.getFullPathName()); });
}

void openInDefaultApplication (const juce::File& file)
{
    runDetached (
        [file]
        {
            if (! openWithDesktopNow (file.getFullPathName()))
                reportUnanswered ("No program answered to open the file", file.getFullPathName());
        });
}

void setUnansweredLaunchHandler (UnansweredLaunchHandler handler) { unansweredHandler = std::move (handler); }
} // namespace util
