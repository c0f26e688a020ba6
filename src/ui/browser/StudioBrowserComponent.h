#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The studio browser: web pages in tabs and the sandbox page. Its web view is made only when the
    browser is first shown, so a window that never opens it starts no browser process. Message
    thread only. */
/** Turns typed text into a web address: http and https stay as they are, a bare host name gets
    "https://" ("http://" for a loopback host); anything else is no address (valid false). */
struct BrowserAddress
{
    juce::String address;
    bool valid = false;
};
BrowserAddress normaliseBrowserAddress (const juce::String& text);

class StudioBrowserComponent : public juce::Component
{
public:
    /** What the "Send to Sampler" button hands over: the page and the part of its media to grab. */
    struct SamplerCaptureSelection
    {
        juce::String url;
        double startSeconds = 0.0;
        double lengthSeconds = 0.0;
        double mediaLengthSeconds = 0.0;
    };

    StudioBrowserComponent();
    ~StudioBrowserComponent() override;

    void setSandboxMode (bool sandbox);
    bool isSandboxMode() const noexcept { return sandboxMode; }
    /** False for anything but an http or https address. */
    bool openUrl (const juce::String& address, bool sponsorCard);
    const juce::String& getCurrentUrl() const noexcept { return currentUrl; }
    /** Makes the web view for the current mode; nothing when it exists. */
    void attachWebView();
    bool isWebViewAttached() const noexcept { return attached; }
    /** Deletes the web views before the browser's window goes. */
    void releaseWebViews();
    /** Makes the web view again after the browser moved to another window. */
    void ensureWebView();
    void setFloating (bool shouldFloat) { floating = shouldFloat; }
    /** Runs an agent's script on the sandbox page, offline, for at most timeoutSeconds. Without a
        script bridge in the web view it says so through onStatusMessage and returns false. */
    bool runSandboxScript (const juce::String& title, const juce::String& script, int timeoutSeconds);
    const juce::String& getLastSandboxTitle() const noexcept { return lastSandboxTitle; }
    /** The backend's browser details (its documentation page and such) as JSON text. */
    void applyBrowserInfo (const juce::String& json) { browserInfo = json; }
    const juce::String& getBrowserInfo() const noexcept { return browserInfo; }
    bool isFloating() const noexcept { return floating; }

    std::function<void()> onPopOut;
    std::function<void (const juce::String& url)> onAnalyzeUrl;
    std::function<void (bool active, const juce::String& url)> onActivePageChanged;
    std::function<void (const juce::String& url, const juce::String& title)> onReferencePage;
    std::function<void (const juce::String& text, bool isError)> onStatusMessage;
    std::function<void (const SamplerCaptureSelection&)> onSendToSampler;

    /** The sandbox page handed over a verified MIDI or WAV file. */
    std::function<void (const juce::File&)> onSandboxMidiReady;
    std::function<void (const juce::File&)> onSandboxWavReady;

    void paint (juce::Graphics&) override;

private:
    bool sandboxMode = false;
    bool attached = false;
    bool floating = false;
    juce::String currentUrl;
    juce::String lastSandboxTitle, browserInfo;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StudioBrowserComponent)
};
