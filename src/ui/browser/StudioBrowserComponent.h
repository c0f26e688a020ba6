#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The studio browser: web pages in tabs and the sandbox page. Its web view is made only when the
    browser is first shown, so a window that never opens it starts no browser process. Message
    thread only. */
class StudioBrowserComponent : public juce::Component
{
public:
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

    /** The sandbox page handed over a verified MIDI or WAV file. */
    std::function<void (const juce::File&)> onSandboxMidiReady;
    std::function<void (const juce::File&)> onSandboxWavReady;

    void paint (juce::Graphics&) override;

private:
    bool sandboxMode = false;
    bool attached = false;
    juce::String currentUrl;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StudioBrowserComponent)
};
