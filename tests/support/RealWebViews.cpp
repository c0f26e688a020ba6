/*
 * Replaces the web view backend factory with one that starts the real program, and gives tests
 * access to the running processes. Each backend wraps one process, forwards its calls there and
 * keeps itself in a static list for as long as it lives; processes() reads that list. evaluate()
 * turns the asynchronous script callback into a blocking call by running the message loop.
 */
#include "support/RealWebViews.h"

#include "support/FakeWebView.h"
#include "support/TestSupport.h"

namespace testsupport
{
namespace
{
class RegisteredProcess final : public WebKitView::Backend
{
public:
    RegisteredProcess (WebKitView& view, const WebKitView::Options& options)
        : process (view, options, WebKitView::locateProgram())
    {
        live().push_back (this);
    }

    // The constructor has entered this object, so the search finds it; erasing keeps the others in
    // order of creation.
    ~RegisteredProcess() override { live().erase (std::find (live().begin(), live().end(), this)); }

    void load (const juce::String& url) override { process.load (url); }
    void goBack() override { process.goBack(); }
    void goForward() override { process.goForward(); }
    void reload() override { process.reload(); }
    void evaluate (int id, const juce::String& script) override { process.evaluate (id, script); }
    void answerNavigation (juce::int64 id, bool allow) override { process.answerNavigation (id, allow); }
    juce::Component* getEmbeddedComponent() override { return process.getEmbeddedComponent(); }

    static std::vector<RegisteredProcess*>& live()
    {
        static std::vector<RegisteredProcess*> processes;
        return processes;
    }

    WebKitProcess process;
};
} // namespace

RealWebViews::RealWebViews()
{
    WebKitView::setBackendFactory ([] (WebKitView& view, const WebKitView::Options& options)
                                   { return std::make_unique<RegisteredProcess> (view, options); });
}

RealWebViews::~RealWebViews() { FakeWebView::install(); }

bool RealWebViews::available()
{
    return WebKitView::locateProgram().isNotEmpty()
           && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

std::vector<WebKitProcess*> RealWebViews::processes()
{
    std::vector<WebKitProcess*> result;

    // The pointers lead into the backends, so each is valid only until its backend is destroyed.
    for (auto* p : RegisteredProcess::live())
        result.push_back (&p->process);

    return result;
}

juce::var RealWebViews::evaluate (WebKitView* view, const juce::String& script, int timeoutMs)
{
    if (view == nullptr)
        return "<no view>";

    // Held by the callback too: an answer that comes after the timeout must not write into a
    // finished stack frame.
    auto done = std::make_shared<bool> (false);
    auto answer = std::make_shared<juce::var>();
    view->evaluateJavascript (script, [done, answer] (bool ok, const juce::var& result)
    {
        *done = true;
        *answer = ok ? result : juce::var ("<failed>");
    });
    runUntil ([done] { return *done; }, timeoutMs);
    // A timeout and a failed script give the same text.
    return *done ? *answer : juce::var ("<failed>");
}
} // namespace testsupport
