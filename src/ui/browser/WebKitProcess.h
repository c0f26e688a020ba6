#pragma once

#include "ui/browser/WebKitView.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <atomic>
#include <memory>

/** Runs orvane-webview as a child process and embeds its window, which is on the screen only
    while the view shows. A pipe thread reads the child's lines and only posts them to the message
    thread, guarded by an alive token, so it never waits for the message thread. */
class WebKitProcess final : public WebKitView::Backend
{
public:
    WebKitProcess (WebKitView& owner, const WebKitView::Options& options, const juce::String& programPath);
    ~WebKitProcess() override;

    void load (const juce::String& url) override;
    void goBack() override;
    void goForward() override;
    void reload() override;
    void evaluate (int requestId, const juce::String& script) override;
    void answerNavigation (juce::int64 navigationId, bool allow) override;
    juce::Component* getEmbeddedComponent() override { return &holder; }

    bool isRunning() const noexcept { return childPid > 0; }
    int getProcessId() const noexcept { return childPid; }
    /** The native window the page's window sits in (0 until the program is ready). */
    unsigned long getHostWindow() const { return embedded != nullptr ? embedded->getHostWindowID() : 0; }

private:
    class Reader;
    class MapFollower;

    bool start (const juce::String& programPath, const WebKitView::Options& options);
    void sendCommand (const juce::var& command);
    void handleLine (const juce::String& line);
    void stopChild();

    WebKitView& owner;
    struct Holder : juce::Component
    {
        void resized() override
        {
            for (auto* child : getChildren())
                child->setBounds (getLocalBounds());
        }
    };

    Holder holder; // the embedded window sits inside it
    std::unique_ptr<juce::XEmbedComponent> embedded;
    std::unique_ptr<MapFollower> mapFollower; // goes before the window it watches
    unsigned long pageWindow = 0;             // the page program's own window, inside the embedded one
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);
    std::unique_ptr<Reader> reader;
    int childPid = -1;
    int toChild = -1, fromChild = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WebKitProcess)
};
