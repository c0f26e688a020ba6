#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** The instrument library: the catalogue's instruments by role with a preview, shown in its own
    tool window. Message thread only. */
class InstrumentBrowserPanel : public juce::Component
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
    };

    explicit InstrumentBrowserPanel (juce::AudioDeviceManager* deviceManager);

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    /** Starts the scan display; `force` restarts a running one. */
    void beginScan (bool force);
    bool isScanning() const noexcept { return scanning; }
    /** Progress of a running scan; the percent is kept within 0..1. */
    void onScanProgress (float percent, const juce::String& message);
    void onScanFailed (const juce::String& message);
    const juce::String& getScanText() const noexcept { return scanText; }

    void paint (juce::Graphics&) override;

private:
    juce::AudioDeviceManager* deviceManager;
    juce::ListenerList<Listener> listeners;
    bool scanning = false;
    float scanProgress = 0.0f;
    juce::String scanText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstrumentBrowserPanel)
};
