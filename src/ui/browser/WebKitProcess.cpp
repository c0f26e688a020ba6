#include "ui/browser/WebKitProcess.h"

#include "ui/browser/EmbeddedWindowMap.h"
#include "util/ChildSpawn.h"
#include "util/Json.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
/** The framework's embedding queues calls that hold the raw embedded window (one each time the
    page's window is resized), so a window let go is deleted only by a call queued after them: the
    message queue runs in order. What still waits at shutdown goes before the windowing system,
    which the framework made earlier and so deletes later. Message thread only. */
class EmbeddedWindowRelease final : public juce::DeletedAtShutdown
{
public:
    static void release (std::unique_ptr<juce::XEmbedComponent> window)
    {
        if (current == nullptr)
            current = new EmbeddedWindowRelease();

        const auto id = ++current->lastId;
        current->waiting.emplace (id, std::move (window));

        const bool posted = juce::MessageManager::callAsync ([id]
        {
            if (current != nullptr)
                current->waiting.erase (id);
        });

        if (!posted)
            current->waiting.erase (id);
    }

    ~EmbeddedWindowRelease() override
    {
        if (current == this)
            current = nullptr;
    }

private:
    EmbeddedWindowRelease() = default;

    static inline EmbeddedWindowRelease* current = nullptr;
    std::map<juce::uint64, std::unique_ptr<juce::XEmbedComponent>> waiting;
    juce::uint64 lastId = 0;
};
} // namespace

class WebKitProcess::Reader final : public juce::Thread
{
public:
    Reader (int fd, std::shared_ptr<std::atomic<bool>> aliveToken, WebKitProcess& target)
        : juce::Thread ("WebKit view reader"), input (fd), alive (std::move (aliveToken)), owner (target)
    {
        if (pipe2 (wake, O_CLOEXEC) != 0)
            wake[0] = wake[1] = -1;
    }

    ~Reader() override
    {
        stop();

        for (auto fd : wake)
            if (fd >= 0)
                close (fd);
    }

    void stop()
    {
        signalThreadShouldExit();

        if (wake[1] >= 0)
        {
            const char byte = 0;
            [[maybe_unused]] auto written = write (wake[1], &byte, 1);
        }

        // Woken above, it ends within one poll; a slow machine must not get it killed.
        stopThread (-1);
    }

    void run() override
    {
        std::string pending;
        char buffer[65536];

        while (!threadShouldExit())
        {
            pollfd fds[2] = { { input, POLLIN, 0 }, { wake[0], POLLIN, 0 } };
            const auto ready = poll (fds, wake[0] >= 0 ? 2 : 1, 1000);

            if (ready < 0 && errno == EINTR)
                continue;

            if (ready < 0 || (fds[1].revents & POLLIN) != 0)
                break;

            if (ready == 0)
                continue;

            const auto count = read (input, buffer, sizeof (buffer));

            if (count < 0 && errno == EINTR)
                continue;

            if (count <= 0)
            {
                post ({}, true);
                return;
            }

            pending.append (buffer, static_cast<size_t> (count));

            for (auto newline = pending.find ('\n'); newline != std::string::npos; newline = pending.find ('\n'))
            {
                post (juce::String::fromUTF8 (pending.data(), static_cast<int> (newline)), false);
                pending.erase (0, newline + 1);
            }

            // A line that never ends is not a message; drop it rather than grow without bound.
            if (pending.size() > (32u << 20))
                pending.clear();
        }
    }

private:
    void post (juce::String line, bool ended)
    {
        auto* target = &owner;
        juce::MessageManager::callAsync ([token = alive, target, line = std::move (line), ended]
        {
            if (!token->load())
                return;

            if (ended)
                target->owner.handleProcessEnded ("The web view process ended");
            else
                target->handleLine (line);
        });
    }

    int input;
    int wake[2] { -1, -1 };
    std::shared_ptr<std::atomic<bool>> alive;
    WebKitProcess& owner;
};

//==============================================================================
/** The framework's embedding leaves the native window mapped when the component or one of its
    parents is hidden, so the page would stay over whatever view is in front. This maps the host
    window only while the component shows. A minimised window tells no child component, so the
    state is also polled. The page's own window is mapped too while it shows: the framework maps
    it only on a property change of the page program's, which it can miss when the window is new. */
class WebKitProcess::MapFollower final : public juce::ComponentMovementWatcher,
                                         private juce::Timer,
                                         private juce::AsyncUpdater
{
public:
    MapFollower (juce::XEmbedComponent& window, unsigned long pageWindow)
        : juce::ComponentMovementWatcher (&window), embedded (window), page (pageWindow)
    {
        apply (true);
        startTimer (250);
    }

    ~MapFollower() override
    {
        stopTimer();
        cancelPendingUpdate();
    }

    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;

    void componentMovedOrResized (bool, bool) override {}
    // Moving to another window maps the host again, after this listener has run.
    void componentPeerChanged() override { triggerAsyncUpdate(); }
    void componentVisibilityChanged() override { apply (false); }

private:
    void timerCallback() override
    {
        apply (false);

        if (mapped && ! EmbeddedWindowMap::isMapped (page))
            EmbeddedWindowMap::setMapped (page, true);
    }
    void handleAsyncUpdate() override { apply (true); }

    void apply (bool force)
    {
        const bool show = embedded.isShowing();

        if (! force && show == mapped)
            return;

        mapped = show;
        EmbeddedWindowMap::setMapped (embedded.getHostWindowID(), show);

        if (show)
            EmbeddedWindowMap::setMapped (page, true);
    }

    juce::XEmbedComponent& embedded;
    const unsigned long page;
    bool mapped = true;
};

//==============================================================================
WebKitProcess::WebKitProcess (WebKitView& view, const WebKitView::Options& options, const juce::String& programPath)
    : owner (view)
{
    if (!start (programPath, options))
    {
        juce::MessageManager::callAsync ([token = alive, target = &owner]
        {
            if (token->load())
                target->handleProcessEnded (WebKitView::startFailureText);
        });
    }
}

WebKitProcess::~WebKitProcess()
{
    alive->store (false);
    mapFollower.reset();

    if (embedded != nullptr)
    {
        // When the embedding ends, the framework moves the page's window to the root; unmapped, it
        // never shows there. Without its page and off its window, the embedding queues nothing more.
        const auto hostWindow = embedded->getHostWindowID();
        EmbeddedWindowMap::setMapped (pageWindow, false);
        embedded->removeClient();
        holder.removeChildComponent (embedded.get());
        EmbeddedWindowMap::setMapped (hostWindow, false);
        EmbeddedWindowRelease::release (std::move (embedded));
    }

    stopChild();
}

bool WebKitProcess::start (const juce::String& programPath, const WebKitView::Options& options)
{
    if (programPath.isEmpty() || juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return false;

    // A child that dies mid-write must end in an error value here, not in a signal that ends the app.
    static const bool pipeSignalIgnored = [] { return std::signal (SIGPIPE, SIG_IGN) != SIG_ERR; }();
    juce::ignoreUnused (pipeSignalIgnored);

    int input[2], output[2];

    if (pipe2 (input, O_CLOEXEC) != 0)
        return false;

    if (pipe2 (output, O_CLOEXEC) != 0)
    {
        close (input[0]);
        close (input[1]);
        return false;
    }

    // The host gets the two pipes as its input and output and nothing else of the application's:
    // an inherited socket would keep the application's ports taken while the host lives.
    util::SpawnRequest request;
    request.arguments = { programPath };
    request.standardInput = input[0];
    request.standardOutput = output[1];
    request.standardError = STDERR_FILENO;
    request.parentDeathSignal = SIGTERM;

    int error = 0;
    const auto pid = util::spawnChild (request, error);
    close (input[0]);
    close (output[1]);

    if (pid < 0)
    {
        close (input[1]);
        close (output[0]);
        return false;
    }

    childPid = pid;
    toChild = input[1];
    fromChild = output[0];
    reader = std::make_unique<Reader> (fromChild, alive, *this);
    reader->startThread();

    juce::Array<juce::var> scripts;

    for (const auto& script : options.userScripts)
        scripts.add (script);

    auto* init = new juce::DynamicObject();
    init->setProperty ("cmd", "init");
    init->setProperty ("data_folder", options.dataFolder.getFullPathName());
    init->setProperty ("background", options.background.toDisplayString (true));
    init->setProperty ("user_scripts", scripts);
    init->setProperty ("native_integration", options.nativeIntegration);
    sendCommand (juce::var (init));
    return true;
}

void WebKitProcess::sendCommand (const juce::var& command)
{
    if (toChild < 0)
        return;

    const auto line = util::toJson (command) + "\n";
    const auto* data = line.toRawUTF8();
    auto remaining = line.getNumBytesAsUTF8();

    while (remaining > 0)
    {
        const auto written = write (toChild, data, remaining);

        if (written < 0 && errno == EINTR)
            continue;

        if (written <= 0)
            return; // the child is gone; its end of file reports that

        data += written;
        remaining -= static_cast<size_t> (written);
    }
}

namespace
{
juce::var command (const char* name)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("cmd", name);
    return juce::var (object);
}
} // namespace

void WebKitProcess::load (const juce::String& url)
{
    auto c = command ("load");
    c.getDynamicObject()->setProperty ("url", url);
    sendCommand (c);
}

void WebKitProcess::goBack() { sendCommand (command ("back")); }
void WebKitProcess::goForward() { sendCommand (command ("forward")); }
void WebKitProcess::reload() { sendCommand (command ("reload")); }

void WebKitProcess::evaluate (int requestId, const juce::String& script)
{
    if (toChild < 0)
    {
        juce::MessageManager::callAsync ([token = alive, target = &owner, requestId]
        {
            if (token->load())
                target->handleEvaluationResult (requestId, false, {});
        });
        return;
    }

    auto c = command ("eval");
    c.getDynamicObject()->setProperty ("id", requestId);
    c.getDynamicObject()->setProperty ("script", script);
    sendCommand (c);
}

void WebKitProcess::answerNavigation (juce::int64 navigationId, bool allow)
{
    auto c = command ("decide");
    c.getDynamicObject()->setProperty ("id", navigationId);
    c.getDynamicObject()->setProperty ("allow", allow);
    sendCommand (c);
}

void WebKitProcess::handleLine (const juce::String& line)
{
    const auto message = util::parseJson (line);
    const auto event = message.getProperty ("event", {}).toString();
    const auto url = message.getProperty ("url", {}).toString();

    if (event == "ready")
    {
        const auto window = static_cast<unsigned long> (static_cast<juce::int64> (message.getProperty ("window", 0)));

        if (window != 0 && embedded == nullptr)
        {
            embedded = std::make_unique<juce::XEmbedComponent> (window, true, false);
            holder.addAndMakeVisible (*embedded);
            embedded->setBounds (holder.getLocalBounds());
            mapFollower = std::make_unique<MapFollower> (*embedded, window);
            pageWindow = window;
        }
    }
    else if (event == "navigate")
    {
        owner.handleNavigationRequest (static_cast<juce::int64> (message.getProperty ("id", 0)), url);
    }
    else if (event == "finished")
    {
        owner.handlePageFinished (url, static_cast<bool> (message.getProperty ("back", false)),
                                  static_cast<bool> (message.getProperty ("forward", false)));
    }
    else if (event == "load_failed")
    {
        owner.handleLoadFailed (message.getProperty ("error", {}).toString());
    }
    else if (event == "new_window")
    {
        owner.handleNewWindowRequest (url);
    }
    else if (event == "eval_result")
    {
        const auto id = static_cast<int> (message.getProperty ("id", 0));
        const bool ok = static_cast<bool> (message.getProperty ("ok", false));
        const auto text = message.getProperty ("result", {}).toString();
        const auto result = message.getProperty ("type", {}).toString() == "string" ? juce::var (text)
                                                                                      : util::parseJson (text);
        owner.handleEvaluationResult (id, ok, result);
    }
    else if (event == "message")
    {
        owner.handlePageMessage (message.getProperty ("text", {}).toString());
    }
    else if (event == "web_process_terminated")
    {
        owner.handleProcessEnded ("The web page process stopped (" + message.getProperty ("reason", {}).toString() + ")");
    }
    else if (event == "failed")
    {
        owner.handleProcessEnded (WebKitView::startFailureText);
    }
}

void WebKitProcess::stopChild()
{
    if (childPid > 0)
    {
        sendCommand (command ("quit"));
        close (toChild);
        toChild = -1;

        // Half a second to leave on its own, then a stop signal, then a kill: the child is always reaped.
        const auto waitFor = [this] (int milliseconds)
        {
            const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;

            while (juce::Time::getMillisecondCounterHiRes() < end)
            {
                int status = 0;
                const auto result = waitpid (childPid, &status, WNOHANG);

                if (result == childPid || (result < 0 && errno != EINTR))
                    return true;

                juce::Thread::sleep (5);
            }

            return false;
        };

        if (!waitFor (500))
        {
            kill (childPid, SIGTERM);

            if (!waitFor (500))
            {
                kill (childPid, SIGKILL);
                int status = 0;
                waitpid (childPid, &status, 0);
            }
        }

        childPid = -1;
    }

    if (reader != nullptr)
    {
        reader->stop();
        reader.reset();
    }

    if (toChild >= 0)
        close (toChild);

    if (fromChild >= 0)
        close (fromChild);

    toChild = fromChild = -1;
}
